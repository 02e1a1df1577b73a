# check_copies_pe.py: what check_copies.py checks, for the Windows builds' PE
# files: each A/A copy is the same machine code as the function it copies.
#
# The functions come from the file's COFF symbol table (MinGW; ld's fixup
# symbols of auto-imported data, "__fuN_...", which lie inside instructions,
# left out), or, where it has none (lld-link), from its PDB beside it
# (llvm-pdbutil: every procedure's name, address and code size). A function
# without a size ends where the next one starts. Each is disassembled by its
# address range (llvm-objdump); calls and jumps name their target (a function
# by its name with the copy number left out, a place inside the function by
# its offset), and every other absolute address, which differs between
# copies only by where their data lies, reads ADDR. The disassembly reads a
# copy of the file without its symbols: llvm-objdump would start decoding
# afresh at every symbol, a fixup's inside an instruction included.
import os, re, subprocess, tempfile

# The pair of copy 0 and copy 1 of a function template over the copy number
# (bench/Benchmarks.h): an int template argument 0 or 1, in the demangled name
# (MinGW, with its parameters) or the PDB's (without them); the first one
# tells them apart. Library templates are left out.
COPY = re.compile(r'([<,] ?)([01])(?= ?[>,])')
LIBRARY = re.compile(r'^(?:[\w:*& ]+ )?(?:std|__gnu_cxx|boost|Json|benchmark)::')
# Instructions that fill the gap after a function: no-ops of every length, int3.
PADDING = re.compile(r'nop\w*\b|int3$|xchg\w*\s+%ax, %ax$|lea\w*\s+\w*\(%(\w+)(?:,%eiz(?:,1)?)?\), %\1$'
                     r'|mov\w*\s+%(\w+), %\2$')


def is_pe(path):
    with open(path, 'rb') as file:
        return file.read(2) == b'MZ'


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def image_base(path):
    found = re.search(r'ImageBase:\s*0x([0-9A-Fa-f]+)', run('llvm-readobj', '--file-headers', path))
    return int(found.group(1), 16)


def coff_functions(path):
    """[(start, end, name)] from the COFF symbol table, names demangled."""
    listed = []
    for line in run('llvm-nm', '--defined-only', '-n', path).splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in 'Tt' and not re.match(r'__fu\d+_', parts[2]):
            listed.append((int(parts[0], 16), parts[2]))
    # i386 COFF puts an underscore before every C++ name.
    plain = [name[1:] if name.startswith('__Z') else name for _, name in listed]
    demangled = subprocess.run(['c++filt'], input='\n'.join(plain), capture_output=True,
                               text=True).stdout.splitlines()
    # Each ends where the next address starts (a section's symbol may share a function's).
    starts = sorted({start for start, _ in listed})
    following = dict(zip(starts, starts[1:] + starts[-1:]))
    return [(start, following[start], name) for (start, _), name in zip(listed, demangled)]


def pdb_functions(path):
    """[(start, end, name)] from the procedures of the PDB beside `path`."""
    pdb = os.path.splitext(path)[0] + '.pdb'
    if not os.path.exists(pdb):
        return []
    base = image_base(path)
    sections = {}
    for number, address in enumerate(re.findall(r'([0-9A-Fa-f]+) virtual address',
                                                run('llvm-pdbutil', 'dump', '--section-headers', pdb)), 1):
        sections[number] = int(address, 16)
    found = []
    symbols = run('llvm-pdbutil', 'dump', '--symbols', pdb)
    for name, section, offset, size in re.findall(
            r'S_[GL]PROC32 \[size = \d+\] `(.*)`\n\s*parent = \d+, end = \d+, addr = (\d+):(\d+), code size = (\d+)',
            symbols):
        start = base + sections.get(int(section), 0) + int(offset)
        found.append((start, start + int(size), name))
    return sorted(set(found))


def functions(path):
    return coff_functions(path) or pdb_functions(path)


def without_copy(name):
    return COPY.sub(lambda m: m.group(1) + 'COPY', name)


def normalised(path, start, end, by_address):
    out = run('llvm-objdump', '-d', '--no-show-raw-insn', '--print-imm-hex', '--start-address=%#x' % start,
              '--stop-address=%#x' % end, path)
    lines = []
    for line in out.splitlines():
        found = re.match(r'\s*([0-9a-f]+):\s*(.*)$', line)
        if not found:
            continue
        text = re.sub(r'\s*#.*$', '', found.group(2)).strip()
        branch = re.match(r'((?:call|j)\w*)\s+0x([0-9a-f]+)(?:\s+<[^>]*>)?$', text)
        if branch:
            goal = int(branch.group(2), 16)
            if start <= goal < end:
                text = '%s +%#x' % (branch.group(1), goal - start)
            else:
                text = '%s <%s>' % (branch.group(1), without_copy(by_address.get(goal, 'ADDR')))
        text = re.sub(r'0x[0-9a-f]{6,}', 'ADDR', text)  # absolute addresses: data, tables
        if text:
            lines.append(text)
    # The padding to the next function, whose filler instructions the
    # assembler picks by the length to fill.
    while lines and PADDING.match(lines[-1]):
        lines.pop()
    return lines


def check(path):
    """Prints one line per pair; returns (pairs, failed): a pair fails when
    its copies differ; no pair at all fails the whole check."""
    listed = functions(path)
    with tempfile.TemporaryDirectory() as folder:
        stripped = os.path.join(folder, os.path.basename(path))
        run('llvm-objcopy', '--strip-all', path, stripped)
        return compare(stripped, listed)


def compare(path, listed):
    by_name = {name: (start, end) for start, end, name in listed}
    by_address = {start: name for start, end, name in listed}
    pairs, failed = 0, False
    for name in sorted(by_name):
        copy = COPY.search(name)
        if not copy or copy.group(2) != '0' or LIBRARY.match(name):
            continue
        other = name[:copy.start(2)] + '1' + name[copy.end(2):]
        if other not in by_name:
            continue  # an instantiation for copy 0 alone (ours, on a template that a floor shares)
        pairs += 1
        a = normalised(path, *by_name[name], by_address)
        b = normalised(path, *by_name[other], by_address)
        same = bool(a) and a == b
        failed = failed or not same
        print(('same, %d instructions: ' % len(a) if same else 'DIFFERENT: ') + name)
    return pairs, failed
