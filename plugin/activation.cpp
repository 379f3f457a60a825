#include "plugin/activation.h"

#include "host_access/buffer.h"
#include "host_access/command_channel.h"
#include "host_access/host_services.h"
#include "options/options_panel.h"
#include "options/rig_options.h"
#include "rig/run_rig.h"

std::int32_t runActivation(std::int32_t version, GlobalFunc *global, void *local) {
  beginCommands();
  // Every later step relies on all four records; without one there is nothing safe to do.
  if (!lookUpHostServices(global, static_cast<LWLayoutGeneric *>(local), version)) {
    releaseHostServices();
    return AFUNC_BADGLOBAL;
  }
  if (OptionsPanel::build(hostServices.panelFuncs, global, hostTextsInUtf8())) {
    if (OptionsPanel::edit(rigOptions)) {
      runRig();
    }
    OptionsPanel::release();
  }
  releaseHostServices();
  return AFUNC_OK;
}

namespace {

// On a 32-bit x86 build that computes in x87 registers, the precision control is set to
// double for the activation, so that every sum, product, quotient and root rounds as the
// native build's do, whatever precision the host left; the host gets its own back.
class DoublePrecision {
public:
#if defined(__i386__) && !defined(__SSE2_MATH__)
  DoublePrecision() {
    __asm__ __volatile__("fnstcw %0" : "=m"(saved_));
    // Bits 8 and 9 of the control word: 10 is double precision.
    const std::uint16_t wanted = static_cast<std::uint16_t>((saved_ & ~0x0300u) | 0x0200u);
    __asm__ __volatile__("fldcw %0" : : "m"(wanted));
  }
  ~DoublePrecision() {
    __asm__ __volatile__("fldcw %0" : : "m"(saved_));
  }

private:
  std::uint16_t saved_ = 0;
#endif
};

} // namespace

extern "C" std::int32_t LWCALL activateServer(std::int32_t version, GlobalFunc *global, void *local,
                                              void * /*serverData*/) {
  if (version < kLayoutGenericVersion || version > kLayoutGenericNewest) {
    return AFUNC_BADVERSION;
  }
  [[maybe_unused]] const DoublePrecision precision;
  beginAllocations();
  return runActivation(version, global, local);
}
