// The page's wiring: form fields and files into the WebAssembly module's
// web_* functions, their results onto the page in the page's own words, and
// the machine run from the browser's timers. The toolkit's logic is all in
// the module; this file only asks it and shows what it says.
'use strict';

createSpinLoad().then(function (M) {
  var $ = function (id) { return document.getElementById(id); };
  var made = null;      // {file, fields, name, bytes, disk} of the last disk made
  var opened = null;    // {name, bytes, disk} of the last disk opened
  var inDrive = null;   // the disk booted last: {name, bytes, inches, check, fast}
  var choices = [];     // the machine menu's entries for the disk in the drive
  var machine = 0;      // the running machine, or 0
  var roms = [];        // the user's ROMs, {name, bytes, address}, in the order added; never sent anywhere
  var withRoms = false; // the running machine has the user's ROMs in place of its own
  var outcome = null;   // how its boot ends, worked out ahead
  var ended = false;    // the boot's end has been announced
  var keysTyped = false; // keys went to the running machine: with ROMs, it goes its own way from the report
  var frame = 0, lastTime = 0;

  // ---- The module's memory and results ----

  // Bytes and strings into the module's memory for the length of one call.
  function withMemory(bytes, strings, call) {
    var pointers = [];
    function put(size) { var p = M._malloc(Math.max(size, 1)); pointers.push(p); return p; }
    var data = put(bytes.length);
    M.HEAPU8.set(bytes, data);
    var texts = strings.map(function (s) {
      var size = M.lengthBytesUTF8(s) + 1, p = put(size);
      M.stringToUTF8(s, p, size);
      return p;
    });
    try { return call(data, bytes.length, texts); } finally { pointers.forEach(M._free); }
  }

  // A WebResult's bytes and report, copied out and freed.
  function take(result) {
    var start = M._web_result_bytes(result), size = M._web_result_size(result);
    var taken = {bytes: M.HEAPU8.slice(start, start + size),
                 report: JSON.parse(M.UTF8ToString(M._web_result_json(result)))};
    M._web_result_free(result);
    return taken;
  }

  function readFile(input) {
    var file = input.files[0];
    return file ? file.arrayBuffer().then(function (b) { return {name: file.name, bytes: new Uint8Array(b)}; })
                : Promise.resolve(null);
  }

  function download(bytes, name) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  // ---- Small helpers for text and elements ----

  function hex(n) { return n === null || n === undefined ? '' : '$' + n.toString(16).toUpperCase().padStart(4, '0'); }
  function plural(n, one, many) { return n + ' ' + (n === 1 ? one : many || one + 's'); }
  function mhz(hz) { return (hz / 1e6).toFixed(2) + ' MHz'; }
  function capital(text) { return text.charAt(0).toUpperCase() + text.slice(1); }
  function sentence(text) { text = capital(text); return /[.!?)]$/.test(text) ? text : text + '.'; }
  function element(tag, text, className) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (className) e.className = className;
    return e;
  }
  function fill(parent, children) { parent.replaceChildren.apply(parent, children); }
  function findings(list) {
    return (list || []).map(function (f) {
      var item = element('li', '', f.level);
      item.append(element('span', f.level, 'level'), ' ' + f.message);
      return item;
    });
  }
  // A table of label and value rows, with a caption above it.
  function facts(table, caption, rows) {
    var children = caption ? [element('caption', caption)] : [];
    rows.forEach(function (row) {
      var tr = element('tr'), th = element('th', row[0]);
      th.scope = 'row';
      tr.append(th, element('td', row[1]));
      children.push(tr);
    });
    fill(table, children);
  }

  // Status for screen readers: said once, politely.
  function announce(text) {
    $('announce').textContent = '';
    setTimeout(function () { $('announce').textContent = text; }, 50);
  }

  // ---- Make a disk ----

  var FIELD_INPUTS = {file: 'make-file', format: 'make-input-format', load: 'make-load', start: 'make-start',
                      label: 'make-label'};

  // The command line's refusals in the page's words, with the field that
  // can put each right. The module speaks spindisk make's language; the
  // page names its own fields instead of the options.
  var REWORDINGS = [
    {re: /^(.*) is a raw program: give its load address with --load$/, field: 'load',
     to: "$1 names no addresses of its own (it is not 65V text, cc65 output, Intel HEX or S-records), " +
         'so it is taken as raw bytes: give its load address'},
    {re: /^(.*) names no start address \(no G\): give one with --start$/, field: 'start',
     to: '$1 names no start address (its monitor text has no G): give one here'},
    {re: /^--load is for raw input; (.*) is (.*), which names its own addresses(?: \(--input-format raw reads it as bytes\))?$/,
     field: 'load', to: '$1 is $2, which names its own addresses: leave the load address empty ' +
                        '(or choose the format "raw bytes" to take the file as bytes)'},
    {re: /^--boot-track takes the boot track's raw code, not --input-format (.*)$/, field: 'format',
     to: "the boot track's own code is raw bytes: choose the format \"detect it\" or \"raw bytes\""},
    {re: /^--boot-track code loads at \$2200, not (.*)$/, field: 'load',
     to: "the boot track's own code loads at $2200, not $1: leave the load address empty"},
    {re: /^--boot-track code starts at \$2200; --start does not apply$/, field: 'start',
     to: "the boot track's own code starts at $2200: leave the start address empty"},
  ];
  function reword(text) {
    for (var i = 0; i < REWORDINGS.length; i++) {
      if (REWORDINGS[i].re.test(text)) return {field: REWORDINGS[i].field, text: text.replace(REWORDINGS[i].re, REWORDINGS[i].to)};
    }
    // Anything else that names an option: the format menu's words.
    return {field: /--input-format/.test(text) ? 'format' : '',
            text: text.replace(/--input-format (\w+)/g, 'the format "$1"')};
  }

  function clearFieldErrors() {
    Object.keys(FIELD_INPUTS).forEach(function (field) {
      var input = $(FIELD_INPUTS[field]), error = $(FIELD_INPUTS[field] + '-error');
      input.removeAttribute('aria-invalid');
      error.hidden = true;
      error.textContent = '';
    });
  }
  function showFieldError(field, text) {
    var input = $(FIELD_INPUTS[field]), error = $(FIELD_INPUTS[field] + '-error');
    input.setAttribute('aria-invalid', 'true');
    error.textContent = sentence(text);
    error.hidden = false;
    input.focus();
  }

  function makeFields() {
    return {inputFormat: $('make-input-format').value, load: $('make-load').value.trim(),
            start: $('make-start').value.trim(), label: $('make-label').value,
            inches: Number($('make-disk').value), loader: $('make-loader').value,
            allowErrors: $('make-allow-errors').checked};
  }

  // spindisk make with the form's fields, once for the .65d and again for
  // each other format asked for (the same disk, encoded).
  function makeAs(file, fields, output) {
    return take(withMemory(file.bytes, [file.name, fields.inputFormat, fields.load, fields.start, fields.label,
                                        fields.loader, output],
      function (data, size, t) {
        return M._web_make_disk(data, size, t[0], t[1], t[2], t[3], fields.inches, t[4], t[5], fields.allowErrors, t[6]);
      }));
  }

  $('make-form').addEventListener('submit', function (event) {
    event.preventDefault();
    var fields = makeFields();
    clearFieldErrors();
    readFile($('make-file')).then(function (file) {
      made = null;
      if (!file) {
        $('make-result').hidden = true;
        showFieldError('file', 'choose a program file first');
        announce('Choose a program file first.');
        return;
      }
      var result = makeAs(file, fields, '65d'), r = result.report;
      if (r.ok) {
        made = {file: file, fields: fields, name: r.output_name, bytes: result.bytes,
                disk: {name: r.output_name, bytes: result.bytes, inches: fields.inches, check: r.check,
                       fast: r.listing.boot.mode === 'fast_loader', minHz: r.listing.min_cpu_hz}};
      }
      showMade(r, fields);
    });
  });

  // The summary's "key: value" lines as a table; its first line, what was
  // written, as the caption.
  function summaryRows(summary, check) {
    var lines = summary.trim().split('\n'), rows = [];
    lines.slice(1).forEach(function (line) {
      var colon = line.indexOf(': ');
      var key = line.slice(0, colon), value = line.slice(colon + 2);
      if (key === 'verified') {
        key = 'checked';
        value = value.replace(/ at (\d+) Hz$/, function (all, hz) {
          return ' on the ' + check.machine + ' at ' + mhz(Number(hz)) + ' (' + hz + ' Hz)';
        });
        value = value.replace(/^starts after/, 'boots and starts the program after');
      }
      rows.push([capital(key), value]);
    });
    return {caption: lines[0].replace(/^wrote /, 'Made '), rows: rows};
  }

  function showMade(r, fields) {
    $('make-result').hidden = false;
    var refusal = $('make-refusal');
    refusal.hidden = r.ok;
    fill($('make-summary'), []);
    if (r.ok) {
      var summary = summaryRows(r.summary, r.check);
      facts($('make-summary'), summary.caption, summary.rows);
      announce(summary.caption + '. ' + (summary.rows.filter(function (row) { return row[0] === 'Checked'; })
                                                     .map(function (row) { return row[1]; })[0] || ''));
    } else {
      var said = r.field ? {field: r.field, text: r.error} : reword(r.error);
      var text = sentence(said.text);
      if (r.refused_findings) text += ' Tick "allow errors" to write it anyway.';
      if (said.field) {
        showFieldError(said.field, said.text);
        refusal.textContent = 'Not made: see "' + $(FIELD_INPUTS[said.field]).labels[0].textContent + '" above.';
      } else {
        refusal.textContent = 'Not made: ' + text;
      }
      announce('Not made: ' + text);
    }
    fill($('make-findings'), findings(r.findings));
    $('make-boot').textContent = r.boot_text || '';
    $('make-boot-details').hidden = !r.boot_text;
    ['download-65d', 'download-hfe', 'download-osi', 'make-boot-button'].forEach(function (id) { $(id).hidden = !made; });
    $('download-osi').textContent = 'Download .os' + fields.inches;
  }

  function downloadAs(output) {
    var result = makeAs(made.file, made.fields, output);
    if (result.report.ok) download(result.bytes, result.report.output_name);
    else showMade(result.report, made.fields);
  }
  $('download-65d').addEventListener('click', function () { download(made.bytes, made.name); });
  $('download-hfe').addEventListener('click', function () { downloadAs('hfe'); });
  $('download-osi').addEventListener('click', function () { downloadAs('osi'); });
  $('make-boot-button').addEventListener('click', function () { boot(made.disk); });

  // ---- Open a disk ----

  $('open-file').addEventListener('change', function () {
    readFile($('open-file')).then(function (file) {
      if (!file) return;
      var r = take(withMemory(file.bytes, [file.name], function (data, size, t) {
        return M._web_list_disk(data, size, t[0]);
      })).report;
      opened = r.ok ? {name: file.name, bytes: file.bytes,
                       disk: {name: file.name, bytes: file.bytes, inches: r.listing.format === '8-inch' ? 8 : 5,
                              check: null, fast: r.listing.boot.mode === 'fast_loader',
                              minHz: r.listing.min_cpu_hz}} : null;
      $('open-result').hidden = !r.ok;
      $('open-error').hidden = r.ok;
      $('open-error').textContent = r.ok ? '' : sentence(r.error);
      if (r.ok) $('open-file').removeAttribute('aria-invalid');
      else $('open-file').setAttribute('aria-invalid', 'true');
      if (r.ok) showListing(r.listing, r.text, r.source, file.name);
      announce(r.ok ? 'Opened ' + file.name + ': ' + $('open-summary').querySelector('caption').textContent
                    : sentence(r.error));
    });
  });

  function bootText(b) {
    return b.mode === 'loader' ? "SpinLoad's boot loader"
         : b.mode === 'fast_loader' ? "SpinLoad's fast boot loader"
         : b.mode === 'raw' ? 'its own boot code, ' + plural(b.page_count, 'page') + ' at ' + hex(b.load_address)
         : 'boot code SpinLoad does not know';
  }

  function showListing(l, text, source, name) {
    var rows = [['File', source || '.65d image, ' + plural(l.track_count, 'track')], ['Boot', bootText(l.boot)]];
    if (l.boot.exec_address !== undefined && l.boot.mode !== 'raw') rows.push(['Start', hex(l.boot.exec_address)]);
    if (l.program) {
      rows.push(['Program', hex(l.program.load_address) + '-' + hex(l.program.end_address) + ', ' +
                            plural(l.program.size, 'byte')]);
    }
    if (l.terminator) rows.push(['Terminator', 'track ' + l.terminator.track + ' at ' + hex(l.terminator.address)]);
    rows.push(['Label', (l.label.lines.join(' / ') || 'none') + (l.label.default ? ' (the default)' : '')]);
    if (l.min_cpu_hz) rows.push(['Clock', 'loads at ' + mhz(l.min_cpu_hz) + ' (' + l.min_cpu_hz + ' Hz) or faster']);
    facts($('open-summary'), name + ': ' + l.format + ' disk, ' + plural(l.track_count, 'track'), rows);
    var head = element('tr');
    fill(head, ['Track', 'Pages', 'Program bytes', 'Bytes', 'Stored'].map(function (h) {
      var th = element('th', h); th.scope = 'col'; return th;
    }));
    var rowsOut = [element('caption', 'Data tracks (* bytes from the header, not worked out)'), head];
    l.tracks.forEach(function (t) {
      var tr = element('tr');
      fill(tr, [t.track, t.page_count, hex(t.load_address) + '-' + hex(t.end_address),
                t.bytes + (t.bytes_derived ? '' : '*'), hex(t.load_address) + '-' + hex(t.stored_end_address)]
        .map(function (v) { return element('td', String(v)); }));
      rowsOut.push(tr);
    });
    fill($('open-tracks'), rowsOut);
    $('open-tracks').hidden = l.tracks.length === 0;
    fill($('open-findings'), findings(l.warnings));
    $('open-text').textContent = text;
  }
  $('open-boot-button').addEventListener('click', function () { boot(opened.disk); });

  // ---- The machine menu: the machines whose drive takes the disk ----

  function roundMhz(hz) { return Math.max(1, Math.round(hz / 1e6)) + ' MHz'; }

  // The machines whose board takes the disk, as the module says, each at
  // its own clock; and the machine make checked the disk on, at the clock
  // it checked at, when that is none of them (make checks a fast loader
  // disk at 1 MHz on the disk's own machine).
  function choicesFor(disk) {
    var answer = take(withMemory(disk.bytes, [disk.name], function (data, size, t) {
      return M._web_machines_for_disk(data, size, t[0]);
    })).report;
    if (!answer.ok) return {list: [], own: ''};
    var size = answer.disk;
    var list = answer.machines.map(function (m) {
      return {profile: m, hz: m.cpu_hz, label: m.name + ', ' + size + ' drive, ' + roundMhz(m.cpu_hz) + ': ' + m.summary};
    });
    var check = disk.check;
    if (check && !list.some(function (c) { return c.profile.name === check.machine && c.hz === check.cpu_hz; })) {
      var profile = answer.machines.filter(function (m) { return m.name === check.machine; })[0];
      if (profile) {
        list.push({profile: profile, hz: check.cpu_hz,
                   label: profile.name + ' at ' + roundMhz(check.cpu_hz) + ', ' + size + ' drive: the ' + profile.name +
                          ' at ' + check.cpu_hz + ' Hz, as spindisk make checked this disk'});
      }
    }
    return {list: list, own: answer.default};
  }

  // The machine make checked the disk on; else, for a fast loader disk, the
  // slowest; else the disk's own.
  function preferredChoice(disk, list, own) {
    var i;
    if (disk.check) {
      for (i = 0; i < list.length; i++) {
        if (list[i].profile.name === disk.check.machine && list[i].hz === disk.check.cpu_hz) return i;
      }
    }
    if (disk.fast) {
      var slowest = 0;
      list.forEach(function (c, j) { if (c.hz < list[slowest].hz) slowest = j; });
      return slowest;
    }
    for (i = 0; i < list.length; i++) if (list[i].profile.name === own) return i;
    return 0;
  }

  function fillMenu(disk) {
    var previous = choices[$('boot-machine').selectedIndex];
    var offered = choicesFor(disk);
    choices = offered.list;
    var chosen = preferredChoice(disk, choices, offered.own);
    if (previous && inDrive && inDrive.bytes === disk.bytes) {
      choices.forEach(function (c, i) { if (c.profile === previous.profile && c.hz === previous.hz) chosen = i; });
    }
    fill($('boot-machine'), choices.map(function (c, i) {
      var slow = disk.minHz && c.hz < disk.minHz ? ' (too slow for this loader: it will lose bytes)' : '';
      var o = element('option', c.label + slow);
      o.value = String(i);
      return o;
    }));
    $('boot-machine').selectedIndex = chosen;
    $('boot-machine').disabled = false;
  }

  $('boot-machine').addEventListener('change', function () { if (inDrive) start(inDrive); });

  // ---- The user's ROMs ----

  // Chosen or dropped, kept here, and handed to the module as spindisk
  // boot's --rom FILE[@ADDR] options: an empty address is a ROM that ends at
  // $FFFF. The module checks them against the map when the machine starts.
  function sizeText(size) {
    return plural(size, 'byte') + (size >= 1024 && size % 1024 === 0 ? ' (' + size / 1024 + ' KB)' : '');
  }

  function listRoms() {
    fill($('rom-list'), roms.map(function (rom, i) {
      var item = element('li');
      var address = element('input');
      address.type = 'text';
      address.id = 'rom-address-' + i;
      address.value = rom.address;
      address.placeholder = 'ends at $FFFF';
      address.autocomplete = 'off';
      address.spellcheck = false;
      address.setAttribute('aria-describedby', 'rom-error');
      address.addEventListener('change', function () { rom.address = address.value.trim(); romsChanged(); });
      address.setAttribute('aria-label', 'Start address of ' + rom.name);
      var label = element('label', 'starts at');
      label.htmlFor = address.id;
      var remove = element('button', 'Remove');
      remove.type = 'button';
      remove.setAttribute('aria-label', 'Remove ' + rom.name);
      remove.addEventListener('click', function () {
        roms.splice(roms.indexOf(rom), 1);
        listRoms();
        romsChanged();
        $('rom-files').focus();
      });
      item.append(element('span', rom.name, 'rom-name'), element('span', sizeText(rom.bytes.length), 'rom-size'),
                  label, address, remove);
      return item;
    }));
    $('rom-list').hidden = roms.length === 0;
  }

  function clearRomError() {
    $('rom-files').removeAttribute('aria-invalid');
    Array.from($('rom-list').querySelectorAll('input')).forEach(function (i) { i.removeAttribute('aria-invalid'); });
    $('rom-error').hidden = true;
    $('rom-error').textContent = '';
  }

  // The module's refusals of a ROM set (sizes, addresses, the map) name a
  // ROM; the machine's and the disk's do not.
  var ROM_REFUSAL = /ROM|overlap|runs past \$FFFF|covers the disk controller|less than 1 KB of RAM/;
  function romRefusal(text) {
    return ROM_REFUSAL.test(text) || roms.some(function (rom) { return text.indexOf("'" + rom.name + "'") >= 0; });
  }
  function showRomError(text) {
    if (/ overlap$/.test(text)) text += ': give one of them an address clear of the other';
    else if (/covers the disk controller/.test(text)) text += ': a ROM goes below or above that area';
    $('rom-error').textContent = sentence(text);
    $('rom-error').hidden = false;
    // The address fields of the ROMs it names.
    var marked = false;
    roms.forEach(function (rom, i) {
      if (text.indexOf("'" + rom.name + "'") >= 0) { $('rom-address-' + i).setAttribute('aria-invalid', 'true'); marked = true; }
    });
    if (!marked) $('rom-files').setAttribute('aria-invalid', 'true');
  }

  function romsChanged() {
    clearRomError();
    if (inDrive) start(inDrive);
  }

  $('rom-files').addEventListener('change', function () {
    var files = Array.from($('rom-files').files);
    $('rom-files').value = '';
    Promise.all(files.map(function (file) {
      return file.arrayBuffer().then(function (b) { return {name: file.name, bytes: new Uint8Array(b), address: ''}; });
    })).then(function (added) {
      if (!added.length) return;
      roms = roms.concat(added);
      listRoms();
      if (!inDrive) announce(plural(roms.length, 'ROM') + ' ready for the next boot.');
      romsChanged();
    });
  });

  // ---- Boot it ----

  var CELL_PIXELS = 8;   // the module draws each character in 8 x 8 pixels

  function boot(disk) {
    fillMenu(disk);
    start(disk);
  }

  function start(disk) {
    stop();
    inDrive = disk;
    resetChanged(disk);
    var choice = choices[$('boot-machine').selectedIndex] || {profile: {name: $('boot-machine').value}, hz: 0};
    withRoms = roms.length > 0;
    clearRomError();
    if (withRoms) {
      // The ROMs' bytes one after another, then the disk's, in one block.
      var romSize = roms.reduce(function (sum, rom) { return sum + rom.bytes.length; }, 0);
      var block = new Uint8Array(romSize + disk.bytes.length), at = 0;
      roms.forEach(function (rom) { block.set(rom.bytes, at); at += rom.bytes.length; });
      block.set(disk.bytes, romSize);
      var list = roms.map(function (rom) { return rom.bytes.length + '\t' + rom.address + '\t' + rom.name + '\n'; }).join('');
      machine = withMemory(block, [disk.name, choice.profile.name, list], function (data, size, t) {
        return M._web_machine_boot_with_roms(data + romSize, disk.bytes.length, t[0], t[1], data, romSize, t[2]);
      });
    } else {
      machine = withMemory(disk.bytes, [disk.name, choice.profile.name], function (data, size, t) {
        return M._web_machine_boot_at(data, size, t[0], t[1], choice.hz);
      });
    }
    var error = M.UTF8ToString(M._web_machine_error(machine));
    if (error && withRoms && romRefusal(error)) {
      showRomError(error);
      cannotBoot('see "ROMs (optional)" above.', 'Give a ROM another address, or remove one.');
      announce('Cannot boot: ' + $('rom-error').textContent);
      return;
    }
    if (error) { cannotBoot(sentence(error)); return; }
    outcome = JSON.parse(M.UTF8ToString(M._web_machine_boot_json(machine)));
    ended = false;
    keysTyped = false;
    var state = JSON.parse(M.UTF8ToString(M._web_machine_state_json(machine)));
    fill($('strip'), Array.from({length: state.track_count}, function () { return element('span', '', 'track'); }));
    $('screen').width = M._web_machine_screen_width(machine);
    $('screen').height = M._web_machine_screen_height(machine);
    $('screen').setAttribute('aria-label', 'The ' + choice.profile.name + "'s screen; its text is below, under " +
                                           '"The screen as text"');
    var p = choice.profile;
    $('screen-note').textContent = p.console === 'serial'
      ? 'The screen is the serial terminal of the ' + p.name + ', ' + $('screen').width / CELL_PIXELS + ' × ' +
        $('screen').height / CELL_PIXELS + ': what the program sends to it, and the keys typed go to it.'
      : p.shown_columns === p.columns && p.shown_rows === p.rows
      ? 'The screen shows all ' + p.columns + ' × ' + p.rows + " of the " + p.name + "'s video memory."
      : 'The screen shows ' + p.shown_columns + ' × ' + p.shown_rows + ' of the ' + p.name + "'s " + p.columns +
        ' × ' + p.rows + ' video memory, what its monitor shows.';
    setRunning(true);
    $('key-row').hidden = false;
    $('screen-empty').hidden = true;
    $('screen').hidden = false;
    $('strip').hidden = $('strip-legend').hidden = false;
    fitScreen();
    draw();
    $('boot').scrollIntoView({block: 'start'});
    $('screen-keys').focus({preventScroll: true});
    announce('Booting ' + disk.name + ' on the ' + p.name + (withRoms ? ' with your ROMs' : ' at ' + mhz(choice.hz)) +
             '. Keys typed now go to the machine.');
    lastTime = performance.now();
    frame = requestAnimationFrame(tick);
    startPump();
  }

  // No machine to run: nothing of the last one stays on show. reason and
  // advice are sentences.
  function cannotBoot(reason, advice) {
    stop();
    if (machine) M._web_machine_free(machine);
    machine = 0;
    fill($('strip'), []);
    $('strip').hidden = $('strip-legend').hidden = $('key-row').hidden = true;
    $('strip-text').textContent = '';
    $('screen-text').textContent = '';
    $('screen').hidden = true;
    $('screen').getContext('2d').clearRect(0, 0, $('screen').width, $('screen').height);
    fill($('screen-empty'), [element('p', 'Cannot boot: ' + reason),
                             element('p', advice || 'Pick another machine, or make or open another disk.')]);
    $('screen-empty').hidden = false;
    $('boot-status').textContent = 'Cannot boot: ' + reason;
    announce('Cannot boot: ' + reason);
  }

  function setRunning(running) {
    $('boot-stop').disabled = !running;
    $('screen-keys').disabled = !running;
    Array.from($('key-row').querySelectorAll('button')).forEach(function (b) { b.disabled = !running; });
    $('screen-hint').hidden = !running || document.activeElement === $('screen-keys');
  }

  function stop() {
    cancelAnimationFrame(frame);
    takeChanged();   // what the program wrote stays on offer
    if (machine) M._web_machine_free(machine);
    machine = 0;
    setRunning(false);
  }

  $('boot-stop').addEventListener('click', function () {
    draw();
    stop();
    $('boot-status').textContent += ' Stopped.';
    announce('Stopped.');
  });

  // ---- The changed disk: what the program wrote, offered as a download ----

  // The disk as the run left it in each format, taken from the machine when
  // the tracks written change, when a download is asked for, and before the
  // machine is freed (so it stays on offer after Stop): {tracks: [5],
  // formats: {'65d': {bytes, name} or {error}, 'hfe': ..., 'osi': ...}}.
  var changed = null;

  function ownFormat(name) {
    var extension = (name.match(/\.(\w+)$/) || ['', ''])[1].toLowerCase();
    return extension === 'hfe' ? 'hfe' : /^os[58]$/.test(extension) ? 'osi' : '65d';
  }

  // The module's refusal says which files would hold it; the page's menu
  // has those already enabled.
  function changedReason(error) {
    return sentence(error.replace(/^the disk cannot be saved as (.*?): (.*?)(?:: save it as .*)?$/,
                                  'the changed disk cannot be saved as a $1: $2; choose another format'));
  }

  function resetChanged(disk) {
    changed = null;
    $('changed').hidden = true;
    $('changed-format').value = ownFormat(disk.name);
    $('changed-format').options[2].textContent = 'osiemu bit stream (.os' + disk.inches + ')';
  }

  function takeChanged(tracks) {
    if (!machine || M.UTF8ToString(M._web_machine_error(machine))) return;
    tracks = tracks || JSON.parse(M.UTF8ToString(M._web_machine_state_json(machine))).tracks_written;
    if (!tracks.length) return;
    var formats = {};
    Array.from($('changed-format').options).forEach(function (option) {
      var r = take(withMemory([], [option.value], function (data, size, t) {
        return M._web_machine_saved_disk(machine, t[0]);
      }));
      formats[option.value] = r.report.ok ? {bytes: r.bytes, name: r.report.name} : {error: r.report.error};
    });
    var first = !changed;
    changed = {tracks: tracks, formats: formats};
    showChanged(first);
  }

  function showChanged(first) {
    var menu = $('changed-format'), reasons = [], usable = [];
    Array.from(menu.options).forEach(function (option) {
      var f = changed.formats[option.value];
      option.disabled = !!f.error;
      if (f.error) reasons.push(changedReason(f.error));
      else usable.push(option.value);
    });
    // A .65d refused: the bit stream, as spindisk's refusal suggests first.
    if (menu.selectedOptions[0].disabled && usable.length) menu.value = usable.indexOf('osi') >= 0 ? 'osi' : usable[0];
    var where = changed.tracks.length === 1 ? 'track ' : 'tracks ';
    $('changed-text').textContent = 'The program wrote to ' + where + changed.tracks.join(', ') + ' of the disk. ' +
      inDrive.name + ' itself is unchanged: download the disk as the run left it.';
    $('changed-reason').textContent = reasons.join(' ');
    $('changed-reason').hidden = !reasons.length;
    $('changed-download').disabled = !usable.length;
    $('changed').hidden = false;
    if (first) announce('The program wrote to ' + where + changed.tracks.join(', ') + ': the changed disk can be downloaded.');
  }

  $('changed-download').addEventListener('click', function () {
    takeChanged();
    var chosen = changed && changed.formats[$('changed-format').value];
    if (!chosen || chosen.error) return;
    download(chosen.bytes, chosen.name);
    announce('Downloading ' + chosen.name + '.');
  });

  // ---- The keyboard ----

  // Keys typed on the screen go to the machine's keyboard, one at a time as
  // the program polls for them; spindisk boot's --keys escapes say which.
  var SPECIAL_KEYS = {Enter: '\\r', Escape: '\\e'};
  var RUB_OUT_KEYS = {Backspace: true, Delete: true};
  var ARROW_KEYS = {ArrowUp: true, ArrowDown: true, ArrowLeft: true, ArrowRight: true};
  var hintTimer = 0;

  function shiftLock() { return $('shift-lock').getAttribute('aria-pressed') === 'true'; }
  function hint(text) {
    $('screen-hint').textContent = text;
    $('screen-hint').hidden = false;
    clearTimeout(hintTimer);
    hintTimer = setTimeout(function () {
      $('screen-hint').textContent = 'Click to type';
      $('screen-hint').hidden = !machine || document.activeElement === $('screen-keys');
    }, 2500);
  }

  // One character, or an escape; false when the keyboard has no key for it.
  function type(text) {
    if (!machine) return false;
    if (shiftLock() && /^[a-z]$/.test(text)) text = text.toUpperCase();
    if (text === '\\') text = '\\\\';
    var typed = withMemory([], [text], function (data, size, t) { return M._web_machine_type(machine, t[0]); });
    if (!typed) hint('"' + text + '" is not on an OSI keyboard');
    keysTyped = keysTyped || !!typed;
    return typed;
  }
  function press(key) {
    if (!machine) return;
    if (key === 'rubout') { M._web_machine_rub_out(machine); keysTyped = true; } else type(key);
  }

  $('screen-keys').addEventListener('keydown', function (event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key in SPECIAL_KEYS) press(SPECIAL_KEYS[event.key]);
    else if (event.key in RUB_OUT_KEYS) press('rubout');
    else if (event.key in ARROW_KEYS) hint("OSI's keyboard has no arrow keys");
    else if (event.key.length === 1) type(event.key);
    else return;   // Tab and the rest keep their meaning; touch keyboards come through "input"
    event.preventDefault();
  });
  // Touch keyboards: what they put in the field, typed and taken out again.
  $('screen-keys').addEventListener('input', function () {
    var text = $('screen-keys').value;
    $('screen-keys').value = '';
    Array.from(text).forEach(function (c) { if (c === '\n') press('\\r'); else type(c); });
  });
  $('screen-keys').addEventListener('focus', function () { $('screen-hint').hidden = true; });
  $('screen-keys').addEventListener('blur', function () { $('screen-hint').hidden = !machine; });

  Array.from($('key-row').querySelectorAll('button[data-key]')).forEach(function (button) {
    button.addEventListener('click', function () {
      press(button.dataset.key);
      $('screen-keys').focus({preventScroll: true});
    });
  });
  $('shift-lock').addEventListener('click', function () {
    $('shift-lock').setAttribute('aria-pressed', String(!shiftLock()));
    $('screen-keys').focus({preventScroll: true});
  });

  // ---- Running: real time on the animation timer; fast on message tasks ----

  var MAX_STEP_MS = 100;    // after a pause, do not try to catch up
  var FAST_TASK_MS = 12;    // one task of fast running; the browser draws between tasks
  var FAST_SLICES = 200;    // cycles a second per slice: 1/200 s of emulated time
  var channel = new MessageChannel();
  function fast() { return $('speed-fast').checked; }

  function tick(now) {
    if (!machine) return;
    var running = true;
    if (!fast()) {
      running = M._web_machine_run(machine, Math.min(now - lastTime, MAX_STEP_MS) / 1000 * M._web_machine_cpu_hz(machine));
    }
    lastTime = now;
    draw();
    if (running && machine) frame = requestAnimationFrame(tick);
    else if (!running) cpuStopped();
  }

  // As fast as it can: slices until this task's time is up, then a message
  // to itself, so the page still draws and answers between tasks.
  // One message at a time is on its way, whichever machine it finds.
  var pumpPending = false;
  function pump() {
    pumpPending = false;
    if (!machine || !fast()) return;
    var started = performance.now(), slice = M._web_machine_cpu_hz(machine) / FAST_SLICES, running;
    do running = M._web_machine_run(machine, slice); while (running && performance.now() - started < FAST_TASK_MS);
    if (running) { pumpPending = true; channel.port2.postMessage(0); }
    else { draw(); cpuStopped(); }
  }
  function startPump() { if (fast() && !pumpPending) pump(); }
  channel.port1.onmessage = pump;
  Array.from(document.querySelectorAll('input[name=speed]')).forEach(function (radio) {
    radio.addEventListener('change', function () { lastTime = performance.now(); startPump(); });
  });

  function cpuStopped() {
    stop();
    $('boot-status').textContent += ' The CPU stopped.';
    announce('The CPU stopped.');
  }

  // ---- Drawing: the screen, the status line and the track strip ----

  function draw() {
    if (!machine) return;
    var canvas = $('screen'), w = canvas.width, h = canvas.height;
    var pixels = M._web_machine_screen_pixels(machine);
    var image = new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, pixels, w * h * 4).slice(), w, h);
    canvas.getContext('2d').putImageData(image, 0, 0);
    $('screen-text').textContent = M.UTF8ToString(M._web_machine_screen_text(machine));
    var s = JSON.parse(M.UTF8ToString(M._web_machine_state_json(machine)));
    var done = s.seconds >= outcome.seconds;
    // A ROM that has not started a program and is typed to has left the report ahead behind.
    var verdict = withRoms && keysTyped && outcome.result !== 'started' ? 'Running your ROMs with the keys you typed'
      : !done ? 'Booting'
      : outcome.result === 'started' ? 'Started at ' + hex(outcome.start_address) + ' after ' + outcome.seconds.toFixed(2) + ' s'
      // A ROM's monitor waits at its prompt for a key the report ahead never types.
      : withRoms && outcome.result === 'time_limit'
      ? 'The ROM is waiting for you: type at its prompt (no program started in ' + outcome.seconds.toFixed(2) +
        ' s with no keys typed)'
      : 'Boot failed after ' + outcome.seconds.toFixed(2) + ' s: ' + outcome.failure;
    if (done && !ended) { ended = true; announce(verdict + '.'); }
    $('boot-status').textContent = verdict + '. ' + s.machine + ' at ' + outcome.cpu_hz + ' Hz, the disk turning in ' +
      s.revolution_ms.toFixed(1) + ' ms; ' + s.seconds.toFixed(2) + ' s emulated; PC ' + hex(s.pc) + '; head on track ' + s.head_track +
      (s.head_loaded ? ', loaded' : '') + '.' +
      (s.keys_waiting ? ' ' + plural(s.keys_waiting, 'key') + (s.keys_waiting === 1 ? ' waits for the program to read it.'
                                                                                 : ' wait for the program to read them.') : '');
    drawStrip(s);
    if (String(s.tracks_written) !== (changed ? String(changed.tracks) : '')) takeChanged(s.tracks_written);
  }

  function drawStrip(s) {
    var cells = $('strip').children, here = s.visits[s.visits.length - 1], lost = [];
    Array.from(cells).forEach(function (cell, t) { cell.className = 'track'; cell.title = 'track ' + t + ': not read'; });
    s.visits.forEach(function (v) {
      var cell = cells[v.track], bad = v.bytes_lost || v.read_back_errors;
      if (!cell) return;
      cell.className = 'track ' + (bad ? 'lost' : v.bytes_read ? 'read' : '');
      cell.title = 'track ' + v.track + ': ' + plural(v.bytes_read, 'byte') + ' read, ' + v.bytes_lost + ' lost, ' +
                   plural(v.revolutions, 'revolution');
      if (bad && lost.indexOf(v.track) < 0) lost.push(v.track);
    });
    if (cells[s.head_track]) cells[s.head_track].className += ' head';
    var read = s.visits.filter(function (v) { return v.bytes_read; }).length;
    $('strip-text').textContent = 'Track ' + here.track + ': revolution ' + (here.revolutions + 1) + ', ' +
      plural(here.bytes_read, 'byte') + ' read, ' + here.bytes_lost + ' lost to overruns. ' +
      plural(read, 'track visit') + ' read so far' + (lost.length ? '; bytes lost on track ' + lost.join(', ') : '') + '.';
  }

  // The screen at a whole number of device pixels per dot where that fills
  // half the room or more, so every dot is the same size; else as large as fits.
  function fitScreen() {
    var canvas = $('screen'), frameBox = $('screen-frame');
    if (canvas.hidden) return;
    var style = getComputedStyle(frameBox);
    var roomW = $('boot').clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    var roomH = Math.max(window.innerHeight - 160, 200);
    var dpr = window.devicePixelRatio || 1, w = canvas.width, h = canvas.height;
    var byWidth = Math.floor(roomW * dpr / w), byHeight = Math.floor(roomH * dpr / h), k = Math.min(byWidth, byHeight);
    var width = k >= 1 && (k === byHeight || w * k / dpr >= roomW / 2) ? w * k / dpr : Math.min(roomW, roomH * w / h);
    canvas.style.width = width + 'px';
    canvas.style.height = width * h / w + 'px';
  }
  window.addEventListener('resize', fitScreen);

  document.body.dataset.ready = 'true';
  $('status').hidden = true;
  $('make-button').disabled = false;
});
