# check_copies.py BINARY [LIBRARY...]: shows that each A/A copy in the bench
# binary (and in the bench's libraries named after it) is the same machine code
# as the contender it copies (bench/Benchmarks.h), and calls copies of its own.
#
# Every function instantiated for copy 0 and copy 1 (a template argument 0 or
# 1 of type int, "Li0E" and "Li1E" in the mangled name) is disassembled with
# addresses and raw bytes left out and jump and call targets by name, which
# the copies may differ by only in their copy number. Then the calls of each
# copy are followed into the functions of the file: where copy 1 calls the very
# function that copy 0 calls, that function's code is shared, not copied, and
# the pair fails. What the copies may share: the C and C++ libraries, Lua,
# jsoncpp, norvane_base, Google Benchmark (libraries, which every contender
# uses alike), the product's own code that a floor calls as ours does, and
# the helpers that make or reach the inputs every contender shares, before
# the timed loop or outside its timed part (SHARED_SETUP below).
#
# Prints one line per pair; fails when a pair differs, when a copy is missing,
# when a copy shares a helper of the bench, or when there is no pair at all.
#
# The Windows builds' PE files are read by check_copies_pe.py (the copies
# compared, their calls not followed).
import os, re, subprocess, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_copies_pe

# Libraries and the product's code, by the start of the qualified name.
LIBRARIES = ('std::', '__gnu_cxx::', 'benchmark::', 'Json::', 'boost::', 'operator', 'CUIData', 'CJsonObject')
PRODUCT = ('CPluginBase::', 'SP_UidataPluginMgr', 'script::', 'config::', 'platform::', 'diagnostics::',
           'ScriptValueToJson', 'PushJsonToScript', 'CallScriptFunction')
# The bench's helpers that make the shared inputs (bench/MadeOnce.h) or run
# untimed; by the qualified name, without an anonymous namespace.
SHARED_SETUP = {
    'HostOf',                          # routing: the registry every contender routes through
    'TableOf', 'TraversalOrderOf',     # conversions: the Lua table every contender reads, its entries as C data
    'bench::MadeOnce',                 # what makes them once
    'bench::ShapeData', 'bench::ShapeJson',  # the shapes' C data and Json::Value
    'CollectUntimed', 'bench::LuaPeerState::CollectGarbage',  # Lua's garbage, collected with the timer paused
    'bench::LuaPeerState::LuaPeerState', 'bench::LuaPeerState::~LuaPeerState',
    'ConfigurationScript', 'WriteFile', 'CallScriptPath', 'ManagerConfigurationPath', 'CountsFor',
                                       # calls, manager: the script every contender runs
    'Data', 'Strings::Strings',        # CUIData: the keys and values every contender stores
}


def qualified(name):
    """A demangled function's qualified name, without its return type,
    template arguments, parameters or anonymous namespace: "bench::BuildJson"."""
    name = re.sub(r' \[clone [^\]]*\]', '', name.replace('(anonymous namespace)::', ''))
    if name.startswith('operator'):
        return name
    tokens, depth, token = [], 0, ''
    for c in name:
        depth += c in '<([{'
        depth -= c in '>)]}'
        if c == ' ' and depth == 0:
            tokens.append(token)
            token = ''
        else:
            token += c
    tokens.append(token)
    last = [t for t in tokens if t not in ('const', 'volatile', '&', '&&')][-1]
    depth = 0
    for i, c in enumerate(last):
        if c in '<(' and depth == 0:
            return last[:i]
        depth += c in '<([{'
        depth -= c in '>)]}'
    return last


def symbols(path):
    """Defined functions of `path`: mangled name -> demangled name."""
    listed = subprocess.run(['nm', '--defined-only', path], capture_output=True, text=True, check=True).stdout
    mangled = [l.split()[2] for l in listed.splitlines() if len(l.split()) == 3 and l.split()[1] in 'TtWwi']
    demangled = subprocess.run(['c++filt'], input='\n'.join(mangled), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(mangled, demangled))


def disassembly(path, sym):
    out = subprocess.run(['objdump', '-d', '--no-show-raw-insn', '--disassemble=' + sym, path],
                         capture_output=True, text=True).stdout
    return out.split('>:\n', 1)[1].splitlines() if '>:\n' in out else []


def target(line):
    """The function a call or jump goes to, by name (a GOT slot by its symbol), or None."""
    found = re.search(r'\b(?:call|jmp)\w*\s+(?:\*\S+\s+#\s*)?[0-9a-f]+\s+<([^>+]+)(\+0x[0-9a-f]+)?>', line)
    if not found or found.group(2):
        return None  # not a call, or a jump within a function
    return re.sub(r'@.*$', '', found.group(1))


def normalised(lines):
    norm = []
    for l in lines:
        l = re.sub(r'^\s*[0-9a-f]+:\s*', '', l)
        l = re.sub(r'#\s*[0-9a-f]+\s*(<[^>]*>)', r'\1', l)  # a GOT slot's comment names its symbol
        l = re.sub(r'\b[0-9a-f]{4,} <', '<', l)             # jump/call targets by name
        l = re.sub(r'<([^>+]*)\+0x[0-9a-f]+>', r'<\1+off>', l)
        l = re.sub(r'#.*$', '', l).strip()                    # rip-relative comments
        l = re.sub(r'-?0x[0-9a-f]+\(%rip\)', 'REL(%rip)', l)
        l = re.sub(r'Li[01]E', 'LiCOPYE', l)                  # the copy's own name and its callees'
        if l: norm.append(l)
    return norm


def shared_callees(path, names, a, b):
    """The helpers of the bench that copy 1 calls where copy 0 calls the same."""
    shared = []
    for t0, t1 in zip([target(l) for l in a if target(l)], [target(l) for l in b if target(l)]):
        if t0 != t1 or t0 not in names:
            continue
        name = qualified(names[t0])
        if not t0.startswith('_Z') or name.startswith(LIBRARIES) or name.startswith(PRODUCT) or name in SHARED_SETUP:
            continue
        shared.append(names[t0])
    return shared


def check(path):
    names = symbols(path)
    pairs, failed = 0, False
    for m, d in sorted(names.items(), key=lambda item: item[1]):
        if 'Li0E' not in m or qualified(d).startswith(LIBRARIES):
            continue
        pairs += 1
        other = m.replace('Li0E', 'Li1E')
        if other not in names:
            print('no copy: ' + d)
            failed = True
            continue
        a, b = disassembly(path, m), disassembly(path, other)
        if not a and not b:
            pairs -= 1
            continue  # another name of a function listed under its first name (a constructor's, a destructor's)
        same = bool(a) and normalised(a) == normalised(b)
        shared = shared_callees(path, names, a, b) if same else []
        if not same:
            print('DIFFERENT: ' + d)
        elif shared:
            print('SHARES ' + ', '.join(sorted(set(shared))) + ': ' + d)
        else:
            print('same, %d instructions: %s' % (len(normalised(a)), d))
        failed = failed or not same or bool(shared)
    return pairs, failed


total, failed = 0, False
for path in sys.argv[1:]:
    pairs, bad = check_copies_pe.check(path) if check_copies_pe.is_pe(path) else check(path)
    total, failed = total + pairs, failed or bad
sys.exit(1 if failed or total == 0 else 0)
