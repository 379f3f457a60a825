// pellion2 panel: the options panel as the animator sees it, after the asked toggles.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/standin.h"
#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"
#include "tools/pellion2/panel_view.h"
#include "tools/pellion2/shift_jis.h"

namespace tool {

namespace {

// Activates the module once on an empty scene, with a script that toggles options and then
// cancels, and prints the first panel the host recorded. The output is gathered in one string and
// written last, so a run without a panel throws before anything is printed. Glosses, option names
// and controls are matched purely by position, so all three must keep the same order.
const char *const kGlosses[kOptionCount] = {
    "Process skelegons",
    "The plug-in processes the skelegons",
    "Remove the flag from the name",
    "A bone name ending in \"_F\" marks a dummy of floating bones",
    "Bone names ending in \"_I\" are deactivated",
    "Put a goal at the tip of each bone",
    "Bone names ending in \"_N\" get no goal",
    "Bone names ending in \"_G\" get a goal",
    "Insert goal bones",
    "Optimise the goal's parent",
    "Full-time IK",
};

} // namespace

int panelCommand(const PanelArgs &args) {
  const std::unique_ptr<standin::Module> module = standin::Module::load(args.module);
  standin::Host host{standin::Scene{}};
  standin::RunSetup setup;
  // A fresh load shows every option on: toggle those asked to be off, then Cancel.
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (args.options[i] && *args.options[i] != 1)
      setup.panelScript.push_back({standin::PanelStep::Kind::Toggle, static_cast<int>(i) + 1, 0});
  setup.panelScript.push_back({standin::PanelStep::Kind::Cancel, 0, 0});
  const standin::RunResult &run = host.activate(*module, setup);
  if (run.panels.empty())
    throw std::runtime_error(args.module + ": the plug-in showed no panel (activation result " +
                             std::to_string(run.result) + ")");

  const standin::PanelRecord &panel = run.panels.front();
  std::string text = decodeShiftJis(panel.title) + "\n";
  for (std::size_t i = 0; i < panel.controls.size(); ++i) {
    const standin::ControlRecord &c = panel.controls[i];
    // The last draw recorded decides: draws 2 then 1 leave a control not ghosted, and so does
    // having no draws.
    const bool ghosted = !c.draws.empty() && c.draws.back() == 2;
    char head[32];
    std::snprintf(head, sizeof head, "%2u [%c] ", static_cast<unsigned>(i + 1),
                  c.value != 0 ? 'x' : ' ');
    text += head + decodeShiftJis(c.label) + (ghosted ? "  (ghosted)" : "") + "\n";
    text += "       ";
    // A panel may hold more controls than there are options; those past the last gloss get none,
    // which keeps both arrays from being read beyond their end.
    if (i < kOptionCount)
      text += std::string(kGlosses[i]) + " [" + optionNames()[i] + "]";
    // The box shows x for anything but 0, so a value such as 2 is also spelled out.
    if (c.value != 0 && c.value != 1)
      text += " (value " + std::to_string(c.value) + ")";
    text += "\n";
  }
  for (const std::string &f : run.faults)
    text += "plug-in fault: " + printable(f) + "\n";
  writeStdout(text);
  return 0;
}

} // namespace tool
