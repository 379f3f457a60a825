// What every service function shares: it reaches the active host, counts its call for the
// per-call fault injector, keeps anything thrown from the plug-in, and records misuse of
// the interface as a plug-in fault. Inner part of the runtime.
#ifndef PELLION2_HOST_RUNTIME_INTERNAL_GUARD_H
#define PELLION2_HOST_RUNTIME_INTERNAL_GUARD_H

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/model/fourcc.h"
#include "host/model/text.h"
#include "host/runtime/internal/host_core.h"

namespace standin {

namespace services {

// How the call log shows arguments.
inline std::string num(long long v) {
  return std::to_string(v);
}
inline std::string text(const char *s) {
  return s == nullptr ? "null" : "\"" + std::string(s) + "\"";
}
inline std::string code(std::uint32_t c) {
  const std::string t = fourCCText(c);
  return isFourCCText(t) ? t : hexNumber(c);
}

inline void safeFault(HostCore &h, const std::string &s) {
  try {
    h.fault(s);
  } catch (...) {
  }
}

// Runs f on the active host and gives its result; gives the fallback when no activation
// runs (a record kept past its activation), when the run's set-up makes this call fail, or
// when the stand-in itself fails. onFault runs for a call made to fail (to clear what the
// member would have written). Nothing thrown reaches the plug-in.
template <class R, class F, class OnFault>
R guarded(std::string_view member, R fallback, F &&f, OnFault &&onFault) {
  HostCore *h = activeHost;
  if (h == nullptr)
    return fallback;
  try {
    if (h->callFails(member)) {
      onFault();
      return fallback;
    }
    return f(*h);
  } catch (const std::exception &e) {
    safeFault(*h, std::string(member) + ": stand-in error: " + e.what());
  } catch (...) {
    safeFault(*h, std::string(member) + ": stand-in error");
  }
  return fallback;
}

template <class R, class F> R guarded(std::string_view member, R fallback, F &&f) {
  return guarded(member, fallback, std::forward<F>(f), [] {});
}

template <class F, class OnFault> void guardedVoid(std::string_view member, F &&f, OnFault &&c) {
  guarded<int>(
      member, 0,
      [&](HostCore &h) {
        f(h);
        return 0;
      },
      std::forward<OnFault>(c));
}

template <class F> void guardedVoid(std::string_view member, F &&f) {
  guardedVoid(member, std::forward<F>(f), [] {});
}

// The high half of the item handles a 64-bit Layout gives, as a pointer-sized handle may carry
// one: the plug-in must neither need it nor send it back (only the low 32 bits count).
constexpr std::uint64_t kHandleHighHalf = 0x7FF6u;

// The scene's ID of an item handle of the records' shape: its low 32 bits.
template <class R> ItemId idOfHandle(typename R::ItemID handle) {
  return lowItemBits(handle);
}
// The handle of the shape for a scene's ID: 7.5's handle is the ID; a 64-bit Layout's has the
// high half above it (0 stays 0, none).
template <class R> typename R::ItemID handleOf(ItemId id) {
  if constexpr (sizeof(typename R::ItemID) == 8) {
    return id == 0 ? 0 : static_cast<typename R::ItemID>(kHandleHighHalf << 32 | id);
  } else {
    return id;
  }
}

// Fills every member the plug-in must not need of a record (see record_members.h) with a
// function that records a plug-in fault when called. The records of both shapes have the same
// layout, so 7.5's names and offsets serve both.
void fillNotNeeded(void *record, std::string_view recordName);

// The records' set-up, one per record (of each shape, where the shape matters).
void setUpLayoutGeneric(HostCore &h, LWLayoutGeneric &record);
template <class R> void setUpItemInfo(typename R::ItemInfo &record);
template <class R> void setUpObjectInfo(typename R::ObjectInfo &record);
template <class R> void setUpInterfaceInfo(typename R::InterfaceInfo &record);
template <class R> void setUpBoneInfo(typename R::BoneInfo &record);
void setUpPanelFuncs(LWPanelFuncs &record);
GlobalFunc *globalEntry();
// A panel's name in the call log, and its record; for the end of an activation.
std::string panelTitle(HostCore &h, const PanelState &p);

} // namespace services
} // namespace standin

#endif
