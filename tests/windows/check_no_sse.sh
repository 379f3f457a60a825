#!/usr/bin/env bash
# Disassembles the built Pellion2.p and fails on any SSE or SSE2 instruction: an xmm
# register, the SSE control register, or an SSE instruction on MMX registers or memory.
# Layout 7.5 runs on processors without them (Pentium II, Athlon).
#
# usage: check_no_sse.sh OBJDUMP MODULE
set -uo pipefail

objdump=$1
module=$2
[[ -f $module ]] || {
  echo "FAIL: $module does not exist (build the windows preset)"
  exit 1
}
code=$("$objdump" -d --no-show-raw-insn "$module") || {
  echo "FAIL: $objdump cannot disassemble $module"
  exit 1
}
instructions=$(grep -cE '^ *[0-9a-f]+:' <<<"$code")
if ((instructions < 1000)); then
  echo "FAIL: $module: only $instructions instructions disassembled"
  exit 1
fi
# SSE's integer additions on MMX registers, its cache and fence instructions, the MXCSR
# and SSE2's clflush, movnti and the like.
mnemonics='ldmxcsr|stmxcsr|sfence|lfence|mfence|prefetchnta|prefetcht[012]|movntq|movnti|maskmovq|pshufw|pavg[bw]|pextrw|pinsrw|pmaxsw|pmaxub|pminsw|pminub|pmovmskb|pmulhuw|psadbw|clflush|movq2dq|movdq2q|paddq|psubq|pmuludq'
found=$(grep -E "%xmm|[[:space:]]($mnemonics)[[:space:]]" <<<"$code")
if [[ -n $found ]]; then
  echo "FAIL: $module holds $(wc -l <<<"$found") SSE or SSE2 instructions, the first:"
  head -n 5 <<<"$found"
  exit 1
fi
echo "ok: $module: $instructions instructions, none of them SSE or SSE2"
