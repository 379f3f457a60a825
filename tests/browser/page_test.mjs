// The plan's page judged in headless Chromium: it loads with no console error and asks for
// nothing outside itself; choosing a bone in the tree or in a view marks that bone (and only
// it) in the tree and in every view and says its fate; choosing a warning marks every bone
// it names; labels keep off one another and off bones as the browser draws them; names come
// out decoded and escaped. By shape, each chain is drawn in a colour of its own and its tree
// entries show it, the bones left as named in the neutral one, and a chain chosen marks its
// bones; a Layout scene's object files are listed with their formats, where each was found or
// why it was left out.
//
//   node page_test.mjs TOOL CHROMIUM MODULES WORK SOURCE
// MODULES is where tests/browser/install.sh put puppeteer-core.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [tool, chromium, modules, work, source] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modules), 'node_modules', 'x.js'));
const puppeteer = require('puppeteer-core');

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok: ' : 'FAILED: ') + what);
  if (!ok) failures += 1;
}

// The tool writes the page; its exit status is the plan's (1: warnings).
function pageOf(input, name, more = []) {
  const file = path.join(work, name);
  try {
    // Standard error holds the scene's warnings (object files left out), said in the page too.
    execFileSync(tool, ['plan', input, '--html', file, ...more],
      { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    if (e.status !== 1) throw new Error(`plan ${input}: exit ${e.status}: ${e.stderr}`);
  }
  return file;
}

async function open(browser, file) {
  const page = await browser.newPage();
  const errors = [], requests = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
  page.on('request', (r) => requests.push(r.url()));
  await page.setViewport({ width: 1600, height: 1000 });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  return { page, errors, requests };
}

// Every marked element's bone, as "o:b" (the object heading as "o").
function markedItems(page) {
  return page.evaluate(() => [...document.querySelectorAll('.marked')].map((e) =>
    e.dataset.b !== undefined ? e.dataset.o + ':' + e.dataset.b : e.dataset.o));
}

function counts(page, item) {
  return page.evaluate((item) => {
    const [o, b] = item.split(':');
    const at = `[data-o="${o}"][data-b="${b}"]`;
    const n = (s) => document.querySelectorAll(s).length;
    return {
      tree: n(`#tree button${at}.marked`),
      bones: n(`svg g.bone:not(.goal-bone)${at}.marked`),
      labels: n(`svg text.label${at}.marked`),
      allLabels: n(`svg text.label${at}`),
      goalBones: n(`svg g.goal-bone${at}.marked`),
      allGoalBones: n(`svg g.goal-bone${at}`),
      nulls: n(`svg g.null${at}.marked`),
      allNulls: n(`svg g.null${at}`),
    };
  }, item);
}

async function expectMarked(page, item, what) {
  const c = await counts(page, item);
  check(c.tree === 1, `${what}: the tree marks it`);
  check(c.bones === 3, `${what}: all three views mark it (${c.bones})`);
  check(c.labels === c.allLabels && c.goalBones === c.allGoalBones && c.nulls === c.allNulls,
    `${what}: its labels, goal bone and goal null are marked too`);
  const others = (await markedItems(page)).filter((m) => m !== item);
  check(others.length === 0, `${what}: nothing else is marked (${others.slice(0, 5)})`);
}

const userDataDir = mkdtempSync(path.join(work, 'profile-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--hide-scrollbars', '--force-device-scale-factor=1'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // refused as root
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
  userDataDir, timeout: 120000 });
try {
  // The 22-bone figure whose save lists children before their parents.
  const file = pageOf(path.join(source, 'tests/fixtures/scenes/rig_out_of_order.json'),
    'figure.html');
  const { page, errors, requests } = await open(browser, file);
  check(errors.length === 0, `loads with no console error (${errors})`);
  check(requests.length === 1 && requests[0] === pathToFileURL(file).href,
    `asks for nothing but itself (${requests})`);
  check(await page.evaluate(() => document.querySelectorAll('svg g.bone:not(.goal-bone)').length)
    === 66, 'the picture draws the 22 bones in three views');

  // A bone chosen in the tree.
  const arm = await page.$('#tree button[data-name="L_Arm (2)"]');
  const armItem = await arm.evaluate((e) => e.dataset.o + ':' + e.dataset.b);
  await arm.click();
  await expectMarked(page, armItem, 'L_Arm (2) chosen in the tree');
  const detail = await page.$eval('#detail', (e) => e.textContent);
  check(detail.includes('goal: chain end (no child is named "L_Arm")') &&
    detail.includes('goal null "L_ArmGoal" under "Spine (3)"') && detail.includes('"Hips"') === false,
    `the fate and the goal are said (${detail})`);

  // A bone chosen in the side view, at the middle of its shape.
  const tailItem = await page.$eval('#tree button[data-name="Tail (2)"]',
    (e) => e.dataset.o + ':' + e.dataset.b);
  const point = await page.evaluate((item) => {
    const [o, b] = item.split(':');
    const shape = document.querySelectorAll(`svg g.bone[data-o="${o}"][data-b="${b}"] polygon`)[1];
    const p = shape.points;
    const m = shape.getScreenCTM();
    const at = new DOMPoint((p[0].x + p[2].x) / 2, (p[0].y + p[2].y) / 2).matrixTransform(m);
    return { x: at.x, y: at.y };
  }, tailItem);
  await page.mouse.click(point.x, point.y);
  await expectMarked(page, tailItem, 'Tail (2) chosen in the side view');
  check((await page.$eval('#detail', (e) => e.textContent))
    .includes('no goal: its chain goes on into "Tail (3)"'), 'its fate is said');

  // The warning of the six "_g" names.
  const warning = await page.$('#warnings button.warning');
  const named = (await warning.evaluate((e) => e.dataset.items)).split(' ');
  check(named.length === 6, `the warning names six bones (${named})`);
  await warning.click();
  const marked = await markedItems(page);
  for (const item of named) {
    const c = await counts(page, item);
    check(c.tree === 1 && c.bones === 3, `the warning marks ${item} in the tree and every view`);
  }
  check(marked.every((m) => named.includes(m)), 'the warning marks nothing else');
  check(await warning.evaluate((e) => e.classList.contains('chosen')), 'the warning shows chosen');

  // Labels as the browser draws them: none over another, none over a bone or a null.
  const crowding = await page.evaluate(() => {
    const labels = [...document.querySelectorAll('svg text.label')];
    const boxes = labels.map((e) => e.getBoundingClientRect());
    const faults = [];
    for (let i = 0; i < boxes.length; ++i) {
      for (let j = i + 1; j < boxes.length; ++j) {
        const a = boxes[i], b = boxes[j];
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 &&
            b.top < a.bottom - 0.5)
          faults.push(labels[i].textContent + ' / ' + labels[j].textContent);
      }
      const a = boxes[i];
      for (let x = a.left + 0.5; x <= a.right - 0.5; x += 2) {
        for (let y = a.top + 0.5; y <= a.bottom - 0.5; y += 2) {
          const hit = document.elementsFromPoint(x, y)
            .find((e) => e.closest('g.bone, g.null'));
          if (hit) {
            faults.push(labels[i].textContent + ' over ' + hit.closest('g').textContent);
            x = a.right;
            break;
          }
        }
      }
    }
    return { count: labels.length, faults };
  });
  check(crowding.count >= 30, `the views carry labels (${crowding.count})`);
  check(crowding.faults.length === 0, `no label over a label, bone or null (${crowding.faults})`);
  await page.close();

  // Names of every kind of byte: decoded as the picture decodes them, escaped.
  const scene = path.join(work, 'names.json');
  writeFileSync(scene, JSON.stringify({
    objects: [{ name: 'Odd <names>', bones: [
      { name: '<Arm & "Hand">', parent: null, position: [0, 1, 0], restLength: 0.5 },
      { name: '\u0094\u0077\u008d\u009c', parent: 0, position: [0, 0, 0.5], restLength: 0.5 },
      { name: 'Caf\u00e9', parent: 1, position: [0, 0, 0.5], restLength: 0.5 },
      { name: 'Tab\u0001', parent: 2, position: [0, 0, 0.5], restLength: 0.5 },
    ] }],
    selection: [{ object: 0 }],
  }));
  const names = await open(browser, pageOf(scene, 'names.html'));
  check(names.errors.length === 0, `the page of odd names loads with no error (${names.errors})`);
  const shown = await names.page.$$eval('#tree button.bone', (l) => l.map((e) => e.dataset.name));
  check(JSON.stringify(shown) === JSON.stringify(['<Arm & "Hand">', '背骨', 'Café', 'Tab\\x01']),
    `the tree shows the names decoded (${shown})`);
  check(await names.page.evaluate(() => document.querySelectorAll('arm, names').length === 0 &&
    document.querySelector('h3.object').textContent.startsWith('Odd <names>')),
    'no name becomes markup');
  const labels = await names.page.$$eval('svg text.label', (l) => l.map((e) => e.textContent));
  check(labels.includes('背骨') && labels.includes('<Arm & "Hand">'),
    `the picture's labels are decoded too (${labels})`);
  await names.page.close();

  // By shape: each bone's swatch in the tree is the colour its chain is drawn in, in every
  // view; a bone its flag keeps as named is neutral, as the legend says; a chain chosen marks
  // its bones, and a bone chosen says its own name.
  const figure = JSON.parse(readFileSync(path.join(source, 'tests/fixtures/scenes/figure_skelegons.json')));
  for (const polygon of figure.objects[0].mesh.polygons)
    if (polygon.tags && polygon.tags.PART === 'lHand') polygon.tags.PART = 'lHand_N';
  writeFileSync(path.join(work, 'figure.json'), JSON.stringify(figure));
  const shape = await open(browser, pageOf(path.join(work, 'figure.json'), 'shape.html',
    ['--chains', 'shape']));
  check(shape.errors.length === 0, `the page by shape loads with no error (${shape.errors})`);
  const drawn = await shape.page.evaluate(() => {
    const rgb = (e) => getComputedStyle(e).backgroundColor;
    return [...document.querySelectorAll('#tree button.bone')].map((e) => {
      const fills = [...document.querySelectorAll(
        `svg g.bone:not(.goal-bone)[data-o="${e.dataset.o}"][data-b="${e.dataset.b}"] :is(polygon, circle)`)]
        .map((p) => getComputedStyle(p).fill);
      return { name: e.dataset.name, chain: e.dataset.chain, own: e.dataset.own,
        swatch: rgb(e.querySelector('.swatch')), fills };
    });
  });
  const neutral = await shape.page.$eval('p.legend .swatch', (e) => getComputedStyle(e).backgroundColor);
  check(drawn.length === 25 && drawn.every((b) => b.fills.length === 3 &&
    b.fills.every((f) => f === b.swatch)), 'each bone is drawn in its swatch\'s colour in every view');
  const byChain = new Map();
  for (const b of drawn) if (b.chain !== '') byChain.set(b.chain, b.swatch);
  check(byChain.size === 8 && new Set(byChain.values()).size === 8 &&
    drawn.every((b) => b.chain === '' || byChain.get(b.chain) === b.swatch),
    `eight chains, each in a colour of its own (${[...byChain.values()]})`);
  const hand = drawn.find((b) => b.name === 'lHand_N');
  check(hand && hand.chain === '' && hand.swatch === neutral && !byChain.has(neutral) &&
    [...byChain.values()].every((c) => c !== neutral), 'the bone left as named is neutral');
  const legend = await shape.page.$eval('svg', (e) => e.textContent);
  check(legend.includes('each chain by shape in its own colour') && legend.includes('left as named'),
    'the legend says so');
  check((await shape.page.$eval('#chains', (e) => e.textContent)).includes('names alone: 24 goals; by shape: 8'),
    'the chains say what the names alone give');
  const collar = await shape.page.$('#chains button.chain[data-chain="3"]');
  const members = (await collar.evaluate((e) => e.dataset.items)).split(' ');
  check(members.length === 3, `the chain "lCollar" names its three bones (${members})`);
  await collar.click();
  for (const item of members) {
    const c = await counts(shape.page, item);
    check(c.tree === 1 && c.bones === 3, `choosing the chain marks ${item} in the tree and every view`);
  }
  check((await markedItems(shape.page)).every((m) => members.includes(m)), 'and nothing else');
  await shape.page.click('#tree button[data-name="lCollar (2)"]');
  const said = await shape.page.$eval('#detail', (e) => e.textContent);
  check(said.includes('own name') && said.includes('lShldr') && said.includes('"lCollar" to "lForeArm"'),
    `a bone chosen says its own name and its chain (${said})`);
  await shape.page.close();

  // A Layout scene's object files: each with its format and where it was found, or why it
  // was left out, with the warning's code.
  const project = path.join(work, 'stage_v3');
  cpSync(path.join(source, 'tests/fixtures/projects/stage_v3'), project, { recursive: true });
  rmSync(path.join(project, 'Objects/lamp.lwo'));
  writeFileSync(path.join(project, 'Objects/crate.lwo'), 'not an object file');
  const stage = await open(browser, pageOf(path.join(project, 'Scenes/stage.lws'), 'stage.html'));
  check(stage.errors.length === 0, `the page of a Layout scene loads with no error (${stage.errors})`);
  const files = await stage.page.$$eval('#object-files li.object-file', (l) => l.map((e) => ({
    outcome: e.dataset.outcome, format: e.dataset.format, text: e.textContent,
    shown: e.getBoundingClientRect().height > 0 })));
  check(JSON.stringify(files.map((f) => [f.outcome, f.format])) === JSON.stringify(
    [['loaded', 'LWO2'], ['unreadable', ''], ['loaded', 'LWOB'], ['not-found', '']]),
    `the object files with their outcomes and formats (${files.map((f) => f.outcome)})`);
  check(files.every((f) => f.shown) && files[0].text.includes('found in the content directory') &&
    files[2].text.includes('holds no skelegons') && files[1].text.includes('[object-unreadable]') &&
    files[3].text.includes('not found (looked for Objects/lamp.lwo') &&
    files[3].text.includes('[object-not-found]'), 'each says where it was found, or why not');
  const codes = await stage.page.$$eval('#warnings button.warning', (l) => l.map((e) => e.dataset.code));
  check(codes.includes('object-unreadable') && codes.includes('object-not-found'),
    `the files left out are warnings (${codes})`);
  await stage.page.close();
} finally {
  await browser.close();
}
console.log(failures === 0 ? 'page test: all checks passed' : `page test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
