# check_copies.py BINARY: shows that each A/A control of the bench binary is
# the same machine code as the floor it copies (bench/Benchmarks.h): every
# function instantiated for copy 0 and copy 1 is disassembled with addresses
# and raw bytes left out and jump and call targets by name (the copies differ
# there only by where they lie). Prints one line per pair; fails when a pair
# differs, when a copy is missing, or when there is no pair at all.
#
# check_copies.py FILE...: the Windows builds' PE files (the bench binary and
# its libraries) are read by check_copies_pe.py.
import os, re, subprocess, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_copies_pe
if check_copies_pe.is_pe(sys.argv[1]):
    results = [check_copies_pe.check(path) for path in sys.argv[1:]]
    sys.exit(1 if any(failed for _, failed in results) or sum(pairs for pairs, _ in results) == 0 else 0)
binary = sys.argv[1]
mangled = [l.split()[-1] for l in subprocess.run(['nm', binary], capture_output=True, text=True).stdout.splitlines() if len(l.split()) == 3]
demangled = subprocess.run(['c++filt'], input='\n'.join(mangled), capture_output=True, text=True).stdout.splitlines()
by_name = dict(zip(demangled, mangled))
def body(sym):
    out = subprocess.run(['objdump', '-d', '--no-show-raw-insn', '--disassemble=' + sym, binary], capture_output=True, text=True).stdout
    lines = out.split('>:\n', 1)[1].splitlines() if '>:\n' in out else []
    norm = []
    for l in lines:
        l = re.sub(r'^\s*[0-9a-f]+:\s*', '', l)
        l = re.sub(r'\b[0-9a-f]{4,} <', '<', l)          # jump/call targets by name
        l = re.sub(r'<([^>+]*)\+0x[0-9a-f]+>', r'<\1+off>', l)
        l = re.sub(r'#.*$', '', l).strip()                # rip-relative comments
        l = re.sub(r'-?0x[0-9a-f]+\(%rip\)', 'REL(%rip)', l)
        l = re.sub(r'Li[01]E', 'LiCOPYE', l)              # the copy's own name and its callees'
        if l: norm.append(l)
    return norm
pairs = 0
failed = False
for d, m in sorted(by_name.items()):
    if not re.search(r'<(SharedMapBag, )?0>\(', d): continue
    pairs += 1
    other = re.sub(r'<(SharedMapBag, )?0>\(', lambda x: '<' + (x.group(1) or '') + '1>(', d, count=1)
    if other not in by_name:
        print('no copy: ' + d)
        failed = True
        continue
    a, b = body(m), body(by_name[other])
    same = bool(a) and a == b
    failed = failed or not same
    print(('same, %d instructions: ' % len(a) if same else 'DIFFERENT: ') + d)
sys.exit(1 if failed or pairs == 0 else 0)
