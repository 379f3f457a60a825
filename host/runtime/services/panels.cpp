// "LWPanelServices": panels, their controls and the animator's script played by open.
#include <cstring>

#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

// For the log alone: an unknown pointer becomes a word, not a fault, since livePanel does the
// reporting.
std::string panelName(HostCore &h, const void *panel) {
  const auto it = h.panelByPointer.find(panel);
  return it == h.panelByPointer.end() ? std::string("unknown") : "panel" + num(it->second->serial);
}

// Looks the pointer up without reading through it, and records either kind of misuse. Callers
// return at once on null, so each bad call is reported a single time.
PanelState *livePanel(HostCore &h, const void *panel, const char *member) {
  const auto it = h.panelByPointer.find(panel);
  if (it == h.panelByPointer.end()) {
    h.fault(std::string(member) + ": not a panel that create gave");
    return nullptr;
  }
  if (it->second->destroyed) {
    h.fault(std::string(member) + ": panel" + num(it->second->serial) + " used after destroy");
    return nullptr;
  }
  return it->second;
}

PanelRecord &panelRecord(HostCore &h, const PanelState &p) {
  // Serials count from 1 and the records from 0, so panel 3 is panels[2]. This holds because
  // panelCreate adds the state and its record together. The reference lasts only until another
  // panel is created, as the vector may then move.
  return h.record().panels[p.serial - 1];
}

// globalFun must hold the activation's GlobalFunc before the panel builds controls.
void checkGlobalFun(HostCore &h, PanelState &p, const char *member) {
  // Called from both addControl and open. globalFunFaulted limits the report to one for each
  // panel; without it a panel with ten controls would repeat the same fault. Once globalFunWritten
  // is true it stays true, even if a later check fails.
  PanelRecord &rec = panelRecord(h, p);
  if (h.panelFuncs.globalFun == h.globalFunc) {
    rec.globalFunWritten = true;
  } else if (!p.globalFunFaulted) {
    p.globalFunFaulted = true;
    h.fault(std::string(member) + ": LWPanelFuncs.globalFun does not hold the activation's "
                                  "GlobalFunc");
  }
}

std::string controlName(HostCore &h, const LWControl *c) {
  const auto it = h.controlByPointer.find(c);
  return it == h.controlByPointer.end() ? std::string("unknown")
                                        : "control" + num(it->second->position);
}

ControlState *liveControl(HostCore &h, const LWControl *c, const char *member) {
  const auto it = h.controlByPointer.find(c);
  if (it == h.controlByPointer.end()) {
    h.fault(std::string(member) + ": not a control that addControl gave");
    return nullptr;
  }
  // A control has no destroyed flag of its own and lives as long as its panel. The read through
  // panel is valid after destroy because panelDestroy only marks the state and does not free it.
  if (it->second->panel->destroyed) {
    h.fault(std::string(member) + ": control" + num(it->second->position) +
            " used after its panel was destroyed");
    return nullptr;
  }
  return it->second;
}

ControlRecord &controlRecord(HostCore &h, const ControlState &c) {
  // Works only while a panel's ControlState list and its ControlRecord list grow in step, as
  // panelAddControl makes them: position 2 is controls[1] in both.
  return panelRecord(h, *c.panel).controls[c.position - 1];
}

void LWCALL controlDraw(LWControl *c, std::int32_t mode) {
  guardedVoid("LWControl.draw", [&](HostCore &h) {
    if (h.logging())
      h.log("LWControl.draw(" + controlName(h, c) + ", " + num(mode) + ")");
    ControlState *cs = liveControl(h, c, "LWControl.draw");
    if (cs == nullptr)
      return;
    // The mode is recorded before it is judged, so draws also shows modes outside 0 to 3.
    controlRecord(h, *cs).draws.push_back(mode);
    // 0 erase and 3 refresh are modes of the host too, though this plug-in needs neither.
    if (mode < 0 || mode > 3)
      h.fault("LWControl.draw: unknown draw mode " + num(mode));
  });
}

// Shared by get and set. A null record or an unknown tag stops the call; a wrong value type is
// only recorded and the call goes on. The null test must come first, since the type is read
// through v.
bool checkValue(HostCore &h, const LWValue *v, std::int32_t tag, const char *member) {
  if (v == nullptr) {
    h.fault(std::string(member) + ": null value record");
    return false;
  }
  if (v->type != LWT_INTEGER)
    h.fault(std::string(member) + ": value record of type " + num(v->type) + ", not 2 (integer)");
  if (tag != CTL_VALUE && tag != CTL_USEREVENT && tag != CTL_USERDATA) {
    h.fault(std::string(member) + ": unknown control tag " + num(tag));
    return false;
  }
  return true;
}

void LWCALL controlGet(LWControl *c, std::int32_t tag, LWValue *v) {
  guardedVoid("LWControl.get", [&](HostCore &h) {
    if (h.logging())
      h.log("LWControl.get(" + controlName(h, c) + ", " + num(tag) + ")");
    ControlState *cs = liveControl(h, c, "LWControl.get");
    if (cs == nullptr || !checkValue(h, v, tag, "LWControl.get"))
      return;
    // The tag decides which member of the value is written. The integer comes from the control's
    // record, so it reflects the last set or panel script step; the pointers come from the live
    // state. The type field is left as the caller set it.
    if (tag == CTL_VALUE)
      v->intv.value = controlRecord(h, *cs).value;
    else if (tag == CTL_USERDATA)
      v->ptr.ptr = cs->userData;
    else
      v->ptr.ptr = reinterpret_cast<void *>(cs->handler);
  });
}

void LWCALL controlSet(LWControl *c, std::int32_t tag, LWValue *v) {
  guardedVoid("LWControl.set", [&](HostCore &h) {
    // This runs before any check has passed, so it has to cope with a null v, shown as "?". For
    // other tags than CTL_VALUE only null or not null is logged, as raw addresses would differ
    // from run to run.
    std::string shown = "?";
    if (v != nullptr)
      shown = tag == CTL_VALUE ? num(v->intv.value) : v->ptr.ptr == nullptr ? "null" : "pointer";
    if (h.logging())
      h.log("LWControl.set(" + controlName(h, c) + ", " + num(tag) + ", " + shown + ")");
    ControlState *cs = liveControl(h, c, "LWControl.set");
    if (cs == nullptr || !checkValue(h, v, tag, "LWControl.set"))
      return;
    ControlRecord &rec = controlRecord(h, *cs);
    if (tag == CTL_VALUE) {
      // Storing a value does not call the handler. Events come only from the script steps in
      // panelOpen, so a handler may set values without calling itself again.
      rec.value = v->intv.value;
    } else if (tag == CTL_USERDATA) {
      // Kept twice: as the pointer that the handler is given, and as a number in the run's result.
      // hasUserData becomes true even when the pointer is null.
      cs->userData = v->ptr.ptr;
      rec.hasUserData = true;
      rec.userData = reinterpret_cast<std::uintptr_t>(v->ptr.ptr);
    } else {
      // A null pointer takes the handler away: hasHandler turns false and later script steps
      // change the value without an event.
      cs->handler = reinterpret_cast<LWCtlEventFunc *>(v->ptr.ptr);
      rec.hasHandler = cs->handler != nullptr;
    }
  });
}

LWPanelID LWCALL panelCreate(const char *title, void *funcs) {
  return guarded<LWPanelID>("LWPanelFuncs.create", nullptr, [&](HostCore &h) -> LWPanelID {
    const bool rightFuncs = funcs == &h.panelFuncs;
    if (h.logging())
      h.log("LWPanelFuncs.create(" + text(title) + ", " + (rightFuncs ? "funcs" : "other") + ")");
    if (title == nullptr)
      h.fault("LWPanelFuncs.create: null title");
    else if (h.utf8() && !isUtf8(title))
      h.fault("LWPanelFuncs.create: the title is not UTF-8, which this host takes");
    if (!rightFuncs)
      h.fault("LWPanelFuncs.create: the second argument is not the panel service record");
    // The refusal comes after the argument checks, so a bad title or funcs is recorded even in a
    // run that refuses the panel. Nothing has been added yet, so serials and records stay in step.
    if (h.setup.refusePanel)
      return nullptr;
    auto p = std::make_unique<PanelState>();
    p->serial = static_cast<int>(h.panels.size()) + 1;
    PanelRecord rec;
    rec.title = title == nullptr ? "" : title;
    h.record().panels.push_back(std::move(rec));
    // The state's own address is the panel ID. The state is held by unique_ptr, so that address
    // does not change when more panels are added.
    h.panelByPointer[p.get()] = p.get();
    h.panels.push_back(std::move(p));
    return h.panels.back().get();
  });
}

void LWCALL panelDestroy(LWPanelID panel) {
  guardedVoid("LWPanelFuncs.destroy", [&](HostCore &h) {
    if (h.logging())
      h.log("LWPanelFuncs.destroy(" + panelName(h, panel) + ")");
    PanelState *p = livePanel(h, panel, "LWPanelFuncs.destroy");
    if (p == nullptr)
      return;
    // Both flags are needed: the one in the state makes later calls fail in livePanel and
    // liveControl, the one in the record reports the destroy in the result.
    p->destroyed = true;
    panelRecord(h, *p).destroyed = true;
  });
}

LWControl *LWCALL panelAddControl(LWPanelID panel, const char *typeName, LWControlDesc *desc,
                                  const char *label) {
  return guarded<LWControl *>("LWPanelFuncs.addControl", nullptr, [&](HostCore &h) -> LWControl * {
    if (h.logging())
      h.log("LWPanelFuncs.addControl(" + panelName(h, panel) + ", " + text(typeName) + ", " +
            (desc == nullptr ? std::string("null") : num(desc->type)) + ", " + text(label) + ")");
    PanelState *p = livePanel(h, panel, "LWPanelFuncs.addControl");
    if (p == nullptr)
      return nullptr;
    // Placed before the refusal so that a missing globalFun is found even in a run where controls
    // are refused.
    checkGlobalFun(h, *p, "LWPanelFuncs.addControl");
    if (h.setup.refuseControls)
      return nullptr;
    if (typeName == nullptr || std::strcmp(typeName, "BoolControl") != 0)
      h.fault("LWPanelFuncs.addControl: control type " + text(typeName) + ", not \"BoolControl\"");
    if (desc == nullptr) {
      h.fault("LWPanelFuncs.addControl: null control description");
    } else {
      // The host may read the larger variants of the description.
      unsigned char room[32];
      // The copy reads 32 bytes whatever the description's type, so the caller has to provide at
      // least that many. Only the leading type is then examined.
      std::memcpy(room, desc, sizeof room);
      std::int32_t type = 0;
      std::memcpy(&type, room, sizeof type);
      if (type != LWT_BOOLEAN)
        h.fault("LWPanelFuncs.addControl: control description of type " + num(type) +
                ", not 8 (boolean)");
    }
    if (label == nullptr)
      h.fault("LWPanelFuncs.addControl: null label");
    else if (h.utf8() && !isUtf8(label))
      h.fault("LWPanelFuncs.addControl: the label " + text(label) +
              " is not UTF-8, which this host takes");

    auto c = std::make_unique<ControlState>();
    c->panel = p;
    // Taken before the control is added: the first control gets 1, the same numbering that
    // PanelStep::control uses.
    c->position = static_cast<int>(p->controls.size()) + 1;
    c->control.draw = &controlDraw;
    c->control.get = &controlGet;
    c->control.set = &controlSet;
    c->control.priv_data = c.get();
    ControlRecord rec;
    rec.typeName = typeName == nullptr ? "" : typeName;
    rec.label = label == nullptr ? "" : label;
    panelRecord(h, *p).controls.push_back(std::move(rec));
    // The key is the address of the LWControl inside the state on the heap, which stays the same
    // when the owner moves into the list. It must be stored first, since c is null after the move.
    h.controlByPointer[&c->control] = c.get();
    p->controls.push_back(std::move(c));
    return &p->controls.back()->control;
  });
}

std::int32_t LWCALL panelOpen(LWPanelID panel, std::int32_t flags) {
  return guarded<std::int32_t>("LWPanelFuncs.open", 0, [&](HostCore &h) -> std::int32_t {
    if (h.logging())
      h.log("LWPanelFuncs.open(" + panelName(h, panel) + ", " + num(flags) + ")");
    PanelState *p = livePanel(h, panel, "LWPanelFuncs.open");
    if (p == nullptr)
      return 0;
    if (flags != (PANF_BLOCKING | PANF_CANCEL | PANF_FRAME))
      h.fault("LWPanelFuncs.open: flags " + num(flags) + ", not 7 (blocking, cancel, frame)");
    checkGlobalFun(h, *p, "LWPanelFuncs.open");
    // Counts each open of a live panel, whether it ends in OK or Cancel and even when the flags
    // were wrong.
    panelRecord(h, *p).opens++;
    // Each open plays the script from its start and ignores whatever follows the first Ok or
    // Cancel. With Toggle 2, Set 1 to 5, Ok, control 2 flips, control 1 becomes 5, and open gives
    // 1.
    for (const PanelStep &step : h.setup.panelScript) {
      if (step.kind == PanelStep::Kind::Ok)
        return 1;
      if (step.kind == PanelStep::Kind::Cancel)
        return 0;
      // A handler called by an earlier step may have destroyed the panel. The state is still
      // allocated, so the flag can be read, and no further event is sent.
      if (p->destroyed) {
        h.fault("LWPanelFuncs.open: panel" + num(p->serial) + " destroyed while open");
        return 0;
      }
      // Positions run from 1 to the number of controls, counted now, so controls that a handler
      // has added can be reached. A step outside that range is recorded and skipped, and the
      // script goes on.
      if (step.control < 1 || static_cast<std::size_t>(step.control) > p->controls.size()) {
        h.fault("panel script: no control " + num(step.control) + " on panel " +
                text(panelRecord(h, *p).title.c_str()) + ", which has " +
                num(static_cast<long long>(p->controls.size())));
        continue;
      }
      ControlState &c = *p->controls[step.control - 1];
      // This reference must not be used after the handler call: a handler that adds a control or a
      // panel may move the records it points into.
      std::int32_t &value = controlRecord(h, c).value;
      // Toggle turns any nonzero value to 0 and 0 to 1. The value is stored before the event goes
      // out, so a handler that asks for CTL_VALUE sees the new one.
      value = step.kind == PanelStep::Kind::Toggle ? (value == 0 ? 1 : 0) : step.value;
      if (c.handler != nullptr)
        c.handler(&c.control, c.userData);
    }
    // Reached when the script is empty or runs out without an Ok or Cancel, and counts as OK.
    return 1;
  });
}

} // namespace

void services::setUpPanelFuncs(LWPanelFuncs &record) {
  // Clearing also empties globalFun, which the plug-in has to fill itself before it adds controls;
  // checkGlobalFun looks for that.
  record = {};
  fillNotNeeded(&record, "LWPanelFuncs");
  record.create = &panelCreate;
  record.destroy = &panelDestroy;
  record.open = &panelOpen;
  record.addControl = &panelAddControl;
}

// Gives code outside this file the title in the form used for logs, because panelRecord is local
// to the unnamed namespace.
std::string services::panelTitle(HostCore &h, const PanelState &p) {
  return text(panelRecord(h, p).title.c_str());
}

} // namespace standin
