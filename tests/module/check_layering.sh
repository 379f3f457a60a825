#!/usr/bin/env bash
# Dependencies point one way, as cmake/layers.txt says. Every #include of every C++ source,
# quoted or in angle brackets, is resolved as the compiler resolves it against the project's
# one include directory (the source tree): a quoted one first beside the including file,
# then from the top; "." and ".." are resolved. An include that lands on a project file must
# be of the includer's own layer or of one it uses (and in another layer's internal/ folder,
# never); one that lands outside the project must be a standard header, or the layer must
# use "outside".
#
# Usage: check_layering.sh SOURCE_DIR [FILE...]
#   FILE... relative to SOURCE_DIR; by default every C++ source git knows of there, tracked
#   or new and not ignored (so the check needs git and the repository).
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/require_git.sh"
cd "$1"
shift
rules=cmake/layers.txt
[[ -f $rules ]] || {
  echo "no $rules in $PWD"
  exit 1
}
if (($# > 0)); then
  files=("$@")
else
  require_git
  files=()
  while IFS= read -r -d '' file; do
    [[ -f $file ]] && files+=("$file") # a tracked file deleted in the work tree is gone
  done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
fi
if ((${#files[@]} == 0)); then
  echo "no sources to check"
  exit 1
fi

# ---------------------------------------------------------------- the rules
declare -A uses=() std=()
folders=() folder_layer=() # longest first
line_number=0
while IFS= read -r line; do
  line_number=$((line_number + 1))
  line=${line%%#*}
  read -ra words <<<"$line"
  ((${#words[@]} > 0)) || continue
  case ${words[0]} in
  std) for header in "${words[@]:1}"; do std[$header]=1; done ;;
  layer)
    name=${words[1]:-} rest=" ${words[*]:2} "
    if [[ -z $name || $rest != *" : "* && $rest != *" :" ]]; then
      echo "$rules:$line_number: expected \"layer NAME FOLDER... : USES...\""
      exit 1
    fi
    [[ -z ${uses[$name]+set} ]] || {
      echo "$rules:$line_number: layer $name is named twice"
      exit 1
    }
    read -ra own <<<"${rest%% :*}"
    read -ra used <<<"${rest#* :}"
    uses[$name]=" ${used[*]} "
    for folder in "${own[@]}"; do
      folders+=("$folder")
      folder_layer+=("$name")
    done
    ;;
  *)
    echo "$rules:$line_number: a line is \"layer ...\" or \"std ...\", not \"${words[0]}\""
    exit 1
    ;;
  esac
done <"$rules"
# A used layer must be a layer (or "outside"), a used header a file of the tree.
for name in "${!uses[@]}"; do
  for used in ${uses[$name]}; do
    if [[ $used == */* ]]; then
      [[ -f $used ]] || {
        echo "$rules: layer $name uses $used, which is no file"
        exit 1
      }
    elif [[ $used != outside && -z ${uses[$used]+set} ]]; then
      echo "$rules: layer $name uses $used, which is no layer"
      exit 1
    fi
  done
done
# Longest folder first, so that the first match is the deepest.
order=()
for i in "${!folders[@]}"; do order+=("${#folders[i]} $i"); done
mapfile -t order < <(printf '%s\n' "${order[@]}" | sort -rn)

layer_of() { # PATH -> REPLY: its layer, "" for none
  local entry folder
  REPLY=""
  for entry in "${order[@]}"; do
    folder=${folders[${entry#* }]}
    if [[ $folder == */ && $1 == "$folder"* || $1 == "$folder" ]]; then
      REPLY=${folder_layer[${entry#* }]}
      return
    fi
  done
}

normalise() { # PATH -> REPLY: "." and ".." resolved; "" when it climbs out of the tree
  local IFS=/ part
  local -a parts out=()
  read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
    '' | .) ;;
    ..)
      ((${#out[@]} > 0)) || {
        REPLY=""
        return
      }
      unset 'out[-1]'
      ;;
    *) out+=("$part") ;;
    esac
  done
  REPLY="${out[*]}"
}

# ---------------------------------------------------------------- the sources
failures=0
fail() { # FILE LINE MESSAGE
  echo "$1:$2: $3"
  failures=$((failures + 1))
}
declare -A file_layer=()
for file in "${files[@]}"; do
  layer_of "$file"
  if [[ -z $REPLY ]]; then
    fail "$file" 1 "belongs to no layer of $rules"
  fi
  file_layer[$file]=$REPLY
done

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'
while IFS= read -r match; do
  file=${match%%:*} match=${match#*:}
  number=${match%%:*} text=${match#*:}
  [[ $text =~ $include_pattern ]] || continue
  form=${BASH_REMATCH[1]} written=${BASH_REMATCH[2]}
  own=${file_layer[$file]}
  [[ -n $own ]] || continue
  shown="$written"
  [[ $form == '"' ]] && shown="\"$written\"" || shown="<$written>"
  # Where the compiler finds it.
  target=""
  if [[ $form == '"' && $file == */* ]]; then
    normalise "${file%/*}/$written"
    [[ -n $REPLY && -f $REPLY ]] && target=$REPLY
  fi
  if [[ -z $target ]]; then
    normalise "$written"
    [[ -n $REPLY && -f $REPLY ]] && target=$REPLY
  fi
  if [[ -z $target ]]; then
    if [[ $written == /* ]]; then
      fail "$file" "$number" "includes $shown by an absolute path"
    elif [[ $written == *..* && -z $REPLY ]]; then
      fail "$file" "$number" "includes $shown, which climbs out of the source tree"
    elif [[ -z ${std[$written]+set} && ${uses[$own]} != *" outside "* ]]; then
      fail "$file" "$number" "includes $shown, from outside the project; layer $own may include the standard library alone"
    fi
    continue
  fi
  layer_of "$target"
  theirs=$REPLY
  via=""
  [[ $target != "$written" ]] && via=" ($target)"
  if [[ -z $theirs ]]; then
    fail "$file" "$number" "includes $shown$via, which belongs to no layer of $rules"
  elif [[ $theirs != "$own" && $target == */internal/* ]]; then
    fail "$file" "$number" "includes $shown$via, a header internal to layer $theirs"
  elif [[ $theirs != "$own" && ${uses[$own]} != *" $theirs "* && ${uses[$own]} != *" $target "* ]]; then
    used=${uses[$own]:1:-1}
    fail "$file" "$number" "includes $shown$via of layer $theirs; layer $own uses ${used:-no other layer} ($rules)"
  fi
done < <(grep -HnE "$include_pattern" -- "${files[@]}" || true)

if ((failures > 0)); then
  echo "$failures includes or sources break the layering of $rules"
  exit 1
fi
echo "${#files[@]} sources: every include keeps to the layering of $rules"
