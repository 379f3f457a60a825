// The layout-generic record: evaluate carries one command text out; and GlobalFunc, the
// entry that hands out the service records by name.
#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

// Passes a command on to HostCore::command only when data equals the record's own data member and
// the text is not null. Both misuses are recorded as faults and return 0.
std::int32_t LWCALL genericEvaluate(void *data, const char *command) {
  return guarded<std::int32_t>("LWLayoutGeneric.evaluate", 0, [&](HostCore &h) -> std::int32_t {
    const bool rightData = data == h.generic.data;
    const char *given = rightData ? "data" : data == &h.generic ? "record" : "other";
    if (h.logging())
      h.log(std::string("LWLayoutGeneric.evaluate(") + given + ", " + text(command) + ")");
    if (command == nullptr) {
      h.fault("LWLayoutGeneric.evaluate: null command text");
      return 0;
    }
    if (!rightData) {
      h.fault(std::string("LWLayoutGeneric.evaluate: the first argument is ") +
              (data == &h.generic ? "the record itself" : "not the record's data member") +
              ", not the record's data member");
      // A command with the wrong first argument still enters the transcript, so the rejection can
      // point at it by index: with four commands already there, the new one is entry 4 of 5, hence
      // size() - 1.
      RunResult &r = h.record();
      r.transcript.emplace_back(command);
      r.rejections.push_back({r.transcript.size() - 1, command,
                              "evaluate's first argument is not the record's data member"});
      return 0;
    }
    return h.command(command);
  });
}

// useMode is logged but has no effect on the lookup, since HostCore::global ignores its second
// parameter.
void *LWCALL globalEntryPoint(const char *name, std::int32_t useMode) {
  return guarded<void *>("GlobalFunc", nullptr, [&](HostCore &h) -> void * {
    if (h.logging())
      h.log("GlobalFunc(" + text(name) + ", " + num(useMode) + ")");
    return h.global(name, useMode);
  });
}

} // namespace

void services::setUpLayoutGeneric(HostCore &h, LWLayoutGeneric &record) {
  record = {};
  fillNotNeeded(&record, "LWLayoutGeneric");
  // genericEvaluate compares its first argument with this address.
  record.data = &h.dataToken;
  record.evaluate = &genericEvaluate;
}

GlobalFunc *services::globalEntry() {
  return &globalEntryPoint;
}

} // namespace standin
