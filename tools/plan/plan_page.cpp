/*
 * Turns a finished plan into one HTML string, appended from top to bottom: totals, bone tree,
 * picture, then a side column with the chosen item, chains, object files and warnings. The parts
 * are tied together by data attributes: data-o is an index into plan.objects, data-b an index into
 * that object's bones, and data-items a list of such references split by spaces. The C++ code
 * resolves the names in warnings to these numbers while writing; the embedded script then marks
 * elements by number on a click. Stored names are decoded once and escaped once on their way into
 * the markup.
 */
#include "tools/plan/plan_page.h"

#include <algorithm>

#include "tools/plan/internal/words.h"
#include "tools/plan/name_text.h"
#include "tools/plan/rig_picture.h"

namespace plan {

namespace {

// Past this depth the tree stops stepping in; a number says how deep the bone is.
constexpr int kShownDepth = 24;

// Names decoded as the picture decodes them, then escaped for the page.
std::string html(std::string_view bytes) {
  // The order matters: the escape has to see the final characters, since one produced by decoding
  // afterwards would reach the page unescaped.
  return xmlEscaped(decodeName(bytes));
}

// Decoded but not yet escaped. The callers build a longer text around it and pass the whole
// through xmlEscaped; passing it to html() would decode the name a second time.
std::string quoted(std::string_view name) {
  return "\"" + decodeName(name) + "\"";
}

// For a text that is decoded and escaped as a whole afterwards: names as stored.
std::string rawQuote(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// The value must be escaped already, as nothing is escaped here. The leading space lets calls be
// joined directly after a tag name or after one another.
std::string attribute(const char *name, const std::string &escaped) {
  return std::string(" ") + name + "=\"" + escaped + "\"";
}

// Object 1, bone 4 gives "1:4". The script's mark() splits at the colon and takes a reference
// without one as a whole object.
std::string boneRef(std::size_t object, int bone) {
  return std::to_string(object) + ":" + std::to_string(bone);
}

// The items a warning names: bones by name (as stored or as handed out), the bones made from
// skelegons it names, or the object itself.
std::string itemsOf(std::size_t o, const ObjectPlan &object, const WarningGroup &group) {
  // A vector searched before each insert, not a set, so that the items stay in the order the
  // warning names them while duplicates drop out.
  std::vector<std::string> items;
  auto add = [&items](const std::string &item) {
    if (std::find(items.begin(), items.end(), item) == items.end())
      items.push_back(item);
  };
  // The search does not stop at the first hit: if several bones share the subject's name, each of
  // them is marked.
  for (const std::string &subject : group.subjects) {
    bool found = false;
    for (std::size_t b = 0; b < object.bones.size(); ++b) {
      const Bone &bone = object.bones[b];
      // A negative skelegon index means the bone was not made from one, so it is tested before the
      // index is used.
      const bool fromSkelegon =
          bone.skelegon >= 0 &&
          object.skelegons[static_cast<std::size_t>(bone.skelegon)].part == subject;
      // An empty subject must match nothing here, or it would mark every unnamed bone. It falls
      // through to the object's own number below.
      if (!subject.empty() && (bone.name == subject || bone.itemName == subject || fromSkelegon)) {
        add(boneRef(o, static_cast<int>(b)));
        found = true;
      }
    }
    if (!found)
      add(std::to_string(o)); // the object, or a skelegon that became no bone
  }
  std::string text;
  for (const std::string &item : items)
    text += (text.empty() ? "" : " ") + item;
  return text;
}

// Some selectors depend on what others write: --depth is set on each tree entry by planPage, and
// the classes marked and chosen are added and removed by the script. Renaming one here means
// renaming it there.
const char *kStyle = R"(
body { font: 13px/1.4 sans-serif; margin: 0; color: #202020; background: #ffffff; }
header { padding: 8px 16px; border-bottom: 1px solid #d0d0d0; }
header h1 { font-size: 18px; margin: 0; }
header p { margin: 2px 0 0; color: #505050; }
main { display: flex; align-items: flex-start; gap: 12px; padding: 12px 16px; }
#tree { flex: 0 0 auto; max-width: 340px; max-height: 92vh; overflow: auto; }
#picture { flex: 1 1 auto; min-width: 0; overflow: auto; max-height: 92vh; }
#picture svg { max-width: 100%; height: auto; }
#side { flex: 0 0 320px; max-height: 92vh; overflow: auto; }
h2 { font-size: 14px; margin: 0 0 6px; }
h3 { font-size: 13px; margin: 8px 0 4px; }
ul, ol { list-style: none; margin: 0; padding: 0; }
#tree li { padding-left: calc(var(--depth) * 14px); white-space: nowrap; }
button { font: inherit; text-align: left; border: 1px solid transparent; border-radius: 3px;
  background: none; padding: 1px 4px; cursor: pointer; color: inherit; }
button:hover { border-color: #b0b0b0; }
#tree .fate { color: #707070; font-size: 11px; }
#warnings li, #object-files li { margin-bottom: 6px; }
#object-files, #content { margin-bottom: 12px; overflow-wrap: anywhere; }
#object-files code { color: #8a4b00; }
#warnings button { display: block; width: 100%; white-space: normal; }
#warnings code { color: #8a4b00; }
.marked { background: #ffe14d; }
button.chosen { border-color: #d0006f; background: #ffe3f1; }
svg .marked { background: none; }
svg g.bone.marked polygon, svg g.bone.marked circle { stroke: #d0006f; stroke-width: 3; }
svg g.null.marked path { stroke: #d0006f; stroke-width: 4; }
svg text.label.marked { fill: #d0006f; font-weight: bold; }
svg g.bone, svg text.label, svg g.null { cursor: pointer; }
.swatch { display: inline-block; width: 10px; height: 10px; margin-right: 4px;
  border: 1px solid #202020; vertical-align: -1px; }
#chains li { margin-bottom: 4px; }
#chains button { display: block; width: 100%; white-space: normal; }
p.legend { color: #505050; font-size: 11px; }
#detail { border: 1px solid #d0d0d0; border-radius: 4px; padding: 6px 8px; margin-bottom: 12px; }
#detail dt { font-weight: bold; margin-top: 4px; }
#detail dd { margin: 0 0 0 8px; }
)";

// Marks what the choice names in every view, the tree and the warnings, and says it.
const char *kScript = R"(
(function () {
  'use strict';
  var detail = document.getElementById('detail');
  function clear() {
    document.querySelectorAll('.marked').forEach(function (e) { e.classList.remove('marked'); });
    document.querySelectorAll('.chosen').forEach(function (e) { e.classList.remove('chosen'); });
  }
  function mark(item) {
    var parts = item.split(':');
    var selector = parts.length > 1
      ? '[data-o="' + parts[0] + '"][data-b="' + parts[1] + '"]'
      : '.object[data-o="' + parts[0] + '"]';
    var found = document.querySelectorAll(selector);
    found.forEach(function (e) { e.classList.add('marked'); });
    return found.length;
  }
  function line(term, text) {
    var dt = document.createElement('dt');
    dt.textContent = term;
    var dd = document.createElement('dd');
    dd.textContent = text;
    detail.appendChild(dt);
    detail.appendChild(dd);
  }
  function chooseBone(o, b) {
    clear();
    mark(o + ':' + b);
    var entry = document.querySelector('#tree button[data-o="' + o + '"][data-b="' + b + '"]');
    detail.textContent = '';
    if (!entry) return;
    entry.scrollIntoView({block: 'nearest'});
    line('bone', entry.dataset.name);
    line('base name and flag', entry.dataset.reading);
    line('parent', entry.dataset.parent);
    line('fate', entry.dataset.fate);
    if (entry.dataset.goal) line('goal', entry.dataset.goal);
    if (entry.dataset.own !== undefined) {
      line('own name', entry.dataset.own);
      var chain = document.querySelector('#chains button[data-o="' + o + '"][data-chain="' +
        entry.dataset.chain + '"]');
      line('chain by shape', chain ? chain.textContent : 'left as named');
    }
    detail.dataset.bone = o + ':' + b;
  }
  function chooseWarning(button) {
    clear();
    button.classList.add('chosen');
    var items = button.dataset.items ? button.dataset.items.split(' ') : [];
    items.forEach(mark);
    detail.textContent = '';
    line('warning', button.dataset.code + ', ' + items.length +
      (items.length === 1 ? ' item' : ' items'));
    delete detail.dataset.bone;
  }
  function chooseChain(button) {
    clear();
    button.classList.add('chosen');
    var items = button.dataset.items ? button.dataset.items.split(' ') : [];
    items.forEach(mark);
    detail.textContent = '';
    line('chain by shape', button.textContent);
    delete detail.dataset.bone;
  }
  document.addEventListener('click', function (event) {
    var target = event.target;
    if (!(target instanceof Element)) return;
    var warning = target.closest('button.warning');
    if (warning) { chooseWarning(warning); return; }
    var chain = target.closest('button.chain');
    if (chain) { chooseChain(chain); return; }
    var bone = target.closest('[data-b]');
    if (bone) chooseBone(bone.dataset.o, bone.dataset.b);
  });
})();
)";

} // namespace

// The plan is only read, so warnings and object files have to be in it before this is called.
// Object and bone indices are written into the page as they stand in the plan, and the tree, the
// chains and the warnings must all use the same ones for a click to mark the right things.
std::string planPage(const Plan &plan, const std::string &source) {
  std::string out;
  auto line = [&out](const std::string &s) {
    out += s;
    out += '\n';
  };
  // Goals are counted by goalNulls and not by the size of object.goals, so the header agrees with
  // the "by shape" number in the chains section.
  std::size_t bones = 0, goals = 0;
  for (const ObjectPlan &object : plan.objects) {
    bones += object.bones.size();
    goals += object.goalNulls;
  }
  line("<!DOCTYPE html>");
  line("<html lang=\"en\">");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  // Nothing from outside: no scripts, styles, pictures or fonts but those in the page.
  line("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
       "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">");
  line("<title>Rig plan: " + html(source) + "</title>");
  // Style and script text go in unescaped, because HTML does not decode entities inside these two
  // elements.
  line(std::string("<style>") + kStyle + "</style>");
  line("</head>");
  line("<body>");
  line("<header><h1>Rig plan: " + html(source) + "</h1><p>" +
       count(plan.objects.size(), "object", "objects") + ", " + count(bones, "bone", "bones") +
       ", " + count(goals, "goal", "goals") + ", " + count(plan.commands, "command", "commands") +
       ", " + count(plan.warningCount(), "warning", "warnings") +
       ". Choose a bone in the tree or in any view, or a warning.</p></header>");
  line("<main>");

  line("<nav id=\"tree\"><h2>Bones</h2>");
  for (std::size_t o = 0; o < plan.objects.size(); ++o) {
    const ObjectPlan &object = plan.objects[o];
    // The class "object" together with data-o is what the script selects for an item without a
    // colon, so a warning about a whole object marks this heading.
    line("<h3 class=\"object\" data-o=\"" + std::to_string(o) + "\">" + html(object.name) + " (" +
         count(object.bones.size(), "bone", "bones") + ")</h3>");
    line("<ul>");
    // treeOrder holds bone indices in display order. data-b gets the index b, not the position in
    // the list, because the warnings and chains refer to bones by index.
    for (const int b : object.treeOrder) {
      const Bone &bone = object.bones[static_cast<std::size_t>(b)];
      // Limits the indent alone. A bone at depth 30 is indented like one at 24 (24 * 14 = 336
      // pixels) and gets "[depth 30]" before its name; one at exactly 24 gets no number.
      const int depth = std::min(bone.depth, kShownDepth);
      // The base name in quotes, then the flag if there is one: "Leg" _G. A plain bone shows its
      // base name alone.
      const std::string reading = quoted(bone.reading.baseName) +
                                  (bone.reading.flag == rules::kPlainBone
                                       ? std::string()
                                       : std::string(" ") + rules::flagSuffix(bone.reading.flag));
      // A negative parent index means the bone hangs on the object itself.
      const std::string parent =
          bone.parent < 0 ? "the object"
                          : quoted(object.bones[static_cast<std::size_t>(bone.parent)].name);
      // Stays empty for a bone without a goal. The data-goal attribute is then left out, and the
      // script shows no goal line.
      const std::string goal =
          bone.goalIndex >= 0
              ? goalText(object, object.goals[static_cast<std::size_t>(bone.goalIndex)], quoted)
              : std::string();
      // By shape: its chain's colour, as the picture draws it, and its own name.
      std::string shape, swatch;
      // data-own is written even when the own name is empty, because the script tests whether the
      // attribute exists to decide if it shows the shape lines. An empty data-chain matches no
      // chain button, which makes the script say "left as named".
      if (object.shape) {
        shape = attribute("data-chain", bone.chain >= 0 ? std::to_string(bone.chain) : "") +
                attribute("data-own", html(bone.ownName));
        swatch = std::string("<span class=\"swatch\" style=\"background: ") +
                 (bone.chain >= 0 ? chainColour(bone.chain) : namedColour()) + "\"></span>";
      }
      // The bone's name goes through html(), while reading, parent, fate and goal are only
      // escaped: their names were decoded by quoted() already.
      line(
          "<li style=\"--depth: " + std::to_string(depth) + "\"><button class=\"bone\"" +
          attribute("data-o", std::to_string(o)) + attribute("data-b", std::to_string(b)) +
          attribute("data-name", html(bone.name)) + attribute("data-reading", xmlEscaped(reading)) +
          attribute("data-parent", xmlEscaped(parent)) +
          attribute("data-fate", xmlEscaped(fateText(object, bone, quoted))) +
          (goal.empty() ? std::string() : attribute("data-goal", xmlEscaped(goal))) + shape + ">" +
          swatch + (bone.depth > kShownDepth ? "[depth " + std::to_string(bone.depth) + "] " : "") +
          html(bone.name) + " <span class=\"fate\">" + goalReasonText(bone.goal) +
          "</span></button></li>");
    }
    line("</ul>");
  }
  line("</nav>");

  line("<section id=\"picture\">");
  out += pictureSvg(pictureOfPlan(plan), true);
  line("</section>");

  line("<aside id=\"side\">");
  line("<h2>Chosen</h2>");
  line("<dl id=\"detail\"><dd>Nothing chosen yet.</dd></dl>");
  // byShape holds for the whole plan, but an object may still have no shape. Such objects are
  // skipped without renumbering, so that data-o keeps matching the tree.
  if (plan.byShape) {
    line("<h2>Chains by shape</h2>");
    line("<ul id=\"chains\">");
    for (std::size_t o = 0; o < plan.objects.size(); ++o) {
      const ObjectPlan &object = plan.objects[o];
      if (!object.shape)
        continue;
      line("<li class=\"shape\" data-o=\"" + std::to_string(o) + "\"><strong>" + html(object.name) +
           "</strong>: names alone: " + count(object.goalsByNames, "goal", "goals") +
           "; by shape: " + std::to_string(object.goalNulls) + "</li>");
      // The position c in this list serves as the chain's number: it goes into data-chain and
      // picks the colour. It has to agree with Bone::chain, by which the script finds the button
      // for a chosen bone.
      const std::vector<ChainParts> parts = chainParts(object);
      for (std::size_t c = 0; c < parts.size(); ++c) {
        std::string items;
        // One bone with a chain number is enough to give the entry the chain's colour. If none has
        // one, the entry takes the colour the legend explains as left as named.
        bool coloured = false;
        for (const int b : parts[c].bones) {
          items += (items.empty() ? "" : " ") + boneRef(o, b);
          coloured = coloured || object.bones[static_cast<std::size_t>(b)].chain >= 0;
        }
        // chainText gets rawQuote because html() decodes the finished text as a whole; with
        // quoted() the names would be decoded twice.
        line("<li><button class=\"chain\"" + attribute("data-o", std::to_string(o)) +
             attribute("data-chain", std::to_string(c)) + attribute("data-items", items) +
             "><span class=\"swatch\" style=\"background: " +
             (coloured ? chainColour(static_cast<int>(c)) : namedColour()) + "\"></span>" +
             html(chainText(object, static_cast<int>(c), parts[c], rawQuote)) + "</button></li>");
      }
    }
    line("</ul>");
    line("<p class=\"legend\"><span class=\"swatch\" style=\"background: " +
         std::string(namedColour()) +
         "\"></span>left as named (a flag, a base name shared with the parent or a child, a "
         "skelegon without a \"PART\" name, a chain no name fits)</p>");
  }
  // The section appears only when addObjectFiles has stored its records in the plan.
  if (plan.objectFiles) {
    const ObjectFiles &files = *plan.objectFiles;
    line("<h2>Object files</h2>");
    line("<p id=\"content\">Content directory: " +
         html(standin::contentDirectoryText(files.content)) + "</p>");
    line("<ul id=\"object-files\">");
    // records and objectNames are parallel lists: entry k of one belongs to entry k of the other,
    // as addObjectFiles fills them.
    for (std::size_t k = 0; k < files.records.size(); ++k) {
      const standin::ObjectFileRecord &record = files.records[k];
      const std::string format =
          record.format ? std::string(standin::objectFormatName(*record.format)) : "";
      // Empty for a file that was loaded, in which case no code is shown after the text.
      const std::string code = objectFileWarningCode(record.outcome);
      line("<li class=\"object-file\"" +
           attribute("data-outcome", objectOutcomeCode(record.outcome)) +
           attribute("data-format", format) + "><strong>" + html(files.objectNames[k]) +
           "</strong>: " + html(objectFileWords(record)) +
           (code.empty() ? std::string() : " <code>[" + code + "]</code>") + "</li>");
    }
    line("</ul>");
  }
  line("<h2>Warnings</h2>");
  line("<ol id=\"warnings\">");
  // Runs on through the three loops below, so each warning button gets its own data-w, and zero at
  // the end means the list is empty.
  std::size_t shown = 0;
  for (const WarningGroup &g : groupWarnings(plan.objectFileWarnings)) {
    // The objects the plan works on are marked; the others are in no view.
    std::string items;
    // Matches by name, so objects that share a name are all marked. Going over the objects and not
    // the subjects lists each object at most once.
    for (std::size_t o = 0; o < plan.objects.size(); ++o)
      if (std::find(g.subjects.begin(), g.subjects.end(), plan.objects[o].name) != g.subjects.end())
        items += (items.empty() ? "" : " ") + std::to_string(o);
    // The count stands in front only when the group joins several warnings; a single one names its
    // object in its own text.
    const std::string head =
        g.subjects.size() > 1
            ? "<strong>" + count(g.subjects.size(), "object", "objects") + "</strong>: "
            : std::string();
    line("<li><button class=\"warning\"" + attribute("data-w", std::to_string(shown++)) +
         attribute("data-code", g.code) + attribute("data-items", items) + ">" + head +
         html(g.text) + " <code>[" + g.code + "]</code></button></li>");
  }
  for (std::size_t o = 0; o < plan.objects.size(); ++o) {
    const ObjectPlan &object = plan.objects[o];
    // Grouped per object, so the same code in two objects gives two entries, each with its
    // object's name in front.
    for (const WarningGroup &g : groupWarnings(object.warnings)) {
      const std::string head =
          html(object.name) +
          (g.subjects.size() > 1 ? ", " + count(g.subjects.size(), "item", "items") : "");
      line("<li><button class=\"warning\"" + attribute("data-w", std::to_string(shown++)) +
           attribute("data-code", g.code) + attribute("data-items", itemsOf(o, object, g)) + ">" +
           "<strong>" + head + "</strong>: " + html(g.text) + " <code>[" + g.code +
           "]</code></button></li>");
    }
  }
  // Warnings about options belong to no object or bone. Their item list is empty, so choosing one
  // marks only its own button and reports 0 items.
  for (const Warning &w : plan.warnings)
    line("<li><button class=\"warning\"" + attribute("data-w", std::to_string(shown++)) +
         attribute("data-code", w.code) + attribute("data-items", "") + ">" + html(w.text) +
         " <code>[" + w.code + "]</code></button></li>");
  if (shown == 0)
    line("<li>None: nothing to warn about.</li>");
  line("</ol>");
  line("</aside>");
  line("</main>");
  // Has to come after the elements it works with: the script looks up the "detail" list as soon as
  // it runs, and would get null if it stood in the head.
  line(std::string("<script>") + kScript + "</script>");
  line("</body>");
  line("</html>");
  return out;
}

} // namespace plan
