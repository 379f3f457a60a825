// The members a plug-in must not need: each slot holds a function that records the call as
// a plug-in fault, so that a slot is never empty and a wrong offset is caught at once.
#include <cstring>
#include <utility>

#include "host/runtime/internal/guard.h"
#include "host/runtime/record_members.h"

namespace standin {

namespace {

template <std::size_t I> void LWCALL notNeeded() {
  const std::string name = qualifiedName(kRecordMembers[I]);
  services::guardedVoid(name, [&](HostCore &h) {
    if (h.logging())
      h.log(name + "()");
    h.fault(name + ": called, but the plug-in must not need it");
  });
}

template <std::size_t... I> constexpr auto notNeededTable(std::index_sequence<I...>) {
  return std::array<LWUnusedFunc, sizeof...(I)>{&notNeeded<I>...};
}

constexpr auto kNotNeeded = notNeededTable(std::make_index_sequence<std::size(kRecordMembers)>());

} // namespace

std::span<const RecordMember> membersOf(std::string_view record) {
  std::size_t first = 0;
  while (first < std::size(kRecordMembers) && kRecordMembers[first].record != record)
    ++first;
  std::size_t last = first;
  while (last < std::size(kRecordMembers) && kRecordMembers[last].record == record)
    ++last;
  return std::span<const RecordMember>(kRecordMembers).subspan(first, last - first);
}

const RecordMember *findMember(std::string_view qualified) {
  for (const RecordMember &m : kRecordMembers)
    if (qualified.size() == m.record.size() + 1 + m.member.size() &&
        qualified.starts_with(m.record) && qualified[m.record.size()] == '.' &&
        qualified.ends_with(m.member))
      return &m;
  return nullptr;
}

std::string qualifiedName(const RecordMember &member) {
  return std::string(member.record) + "." + std::string(member.member);
}

void services::fillNotNeeded(void *record, std::string_view recordName) {
  for (const RecordMember &m : membersOf(recordName)) {
    if (m.kind != MemberKind::NotNeeded)
      continue;
    const LWUnusedFunc f = kNotNeeded[static_cast<std::size_t>(&m - kRecordMembers)];
    std::memcpy(static_cast<char *>(record) + m.offset, &f, sizeof f);
  }
}

} // namespace standin
