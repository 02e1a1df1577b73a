# Reads llvm-dwarfdump's text dump of one object file and prints the layout
# record of the classes named in `classes` (space-separated, in that order):
# per class its size, its bases and data members with offset and size, and
# its virtual functions with their virtual-table slot and linkage name.
#
# Only what the compiler decided goes into the record, in a form that is the
# same from every compiler of one ABI: the virtual-table pointer is "vptr"
# whatever a compiler calls it, and destructors carry no linkage name (GCC
# names its unified destructor D4, which no symbol has). A virtual function
# without a slot in the debug information is "slot -": GCC and clang give
# none for an Itanium destructor, which takes the two slots before the next
# function (the complete and the deleting destructor).
#
# Written for mawk as well as gawk: no strtonum, no arrays of arrays.

function number(text,    digits, value, i) {
    if (text !~ /^0x/) return text + 0
    digits = tolower(substr(text, 3))
    value = 0
    for (i = 1; i <= length(digits); i++) value = value * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
    return value
}

# The text between the first "(" and the last ")" of an attribute line.
function attribute_value(line,    open, last) {
    open = index(line, "(")
    last = length(line)
    while (last > open && substr(line, last, 1) != ")") last--
    return substr(line, open + 1, last - open - 1)
}

function unquote(text) {
    sub(/^"/, "", text)
    sub(/"$/, "", text)
    return text
}

# The size of the type at DIE `die`, through typedefs and qualifiers; a
# pointer or reference without a size of its own has the unit's address size.
function type_size(die,    hops) {
    for (hops = 0; die != "" && hops < 64; hops++) {
        if (die in size) return size[die]
        if (tag[die] ~ /^DW_TAG_(pointer|reference|rvalue_reference)_type$/) return address_size[die]
        die = type[die]
    }
    return "?"
}

# Adds a line of the class being printed, to be sorted by `key`.
function add_line(key, text) {
    line_key[++lines] = key
    line_text[lines] = text
}

# Bases and data members by offset, then the destructor, then the virtual
# functions by slot: the same order whatever order a compiler writes them in.
function print_class(name,    die, i, j, child, key, text) {
    die = definition[name]
    if (die == "") {
        print "class " name " missing"
        missing = 1
        return
    }
    print "class " name " size " size[die]
    lines = 0
    for (i = 1; i <= children[die]; i++) {
        child = child_at[die, i]
        if (tag[child] == "DW_TAG_inheritance") {
            add_line(location[child], "  base " type_name[child] " offset " location[child] " size " type_size(type[child]))
        } else if (tag[child] == "DW_TAG_member" && !(child in declaration)) {
            if (child in artificial) add_line(location[child], "  member vptr offset " location[child])
            else add_line(location[child], "  member " die_name[child] " offset " location[child] " size " type_size(type[child]))
        } else if (tag[child] == "DW_TAG_subprogram" && (child in virtual)) {
            if (die_name[child] ~ /^~/) add_line(1e9, "  virtual " die_name[child])
            else add_line(2e9 + vtable_slot[child], "  slot " vtable_slot[child] " " die_name[child] " " linkage[child])
        }
    }
    # Insertion sort, stable: a class has a few dozen lines.
    for (i = 2; i <= lines; i++) {
        key = line_key[i]
        text = line_text[i]
        for (j = i - 1; j >= 1 && line_key[j] > key; j--) {
            line_key[j + 1] = line_key[j]
            line_text[j + 1] = line_text[j]
        }
        line_key[j + 1] = key
        line_text[j + 1] = text
    }
    for (i = 1; i <= lines; i++) print line_text[i]
}

# A unit header: "0x00000000: Compile Unit: length = ..., addr_size = 0x08 (...)".
/: Compile Unit:/ {
    unit_address_size = $0
    sub(/.*addr_size = /, "", unit_address_size)
    sub(/[^0-9a-fx].*/, "", unit_address_size)
    unit_address_size = number(unit_address_size)
    next
}

# A DIE: "0x0000ca82:   DW_TAG_member"; two spaces of indent per level, or
# "NULL" where a list of children ends.
/^0x[0-9a-f]+: +(DW_TAG_|NULL)/ {
    offset = $1
    sub(/:$/, "", offset)
    current = number(offset)
    depth = (index($0, $2) - length($1) - 2) / 2
    if ($2 == "NULL") {
        current = ""
        next
    }
    tag[current] = $2
    address_size[current] = unit_address_size
    parent_at[depth] = current
    if (depth > 0) {
        parent = parent_at[depth - 1]
        child_at[parent, ++children[parent]] = current
        parent_of[current] = parent
    }
    next
}

current != "" && /^ +DW_AT_/ {
    attribute = $1
    value = attribute_value($0)
    if (attribute == "DW_AT_name") die_name[current] = unquote(value)
    else if (attribute == "DW_AT_byte_size") size[current] = number(value)
    else if (attribute == "DW_AT_linkage_name") linkage[current] = unquote(value)
    else if (attribute == "DW_AT_declaration") declaration[current] = 1
    else if (attribute == "DW_AT_artificial") artificial[current] = 1
    else if (attribute == "DW_AT_virtuality" && value != "DW_VIRTUALITY_none") virtual[current] = 1
    else if (attribute == "DW_AT_type") {
        split(value, parts, " ")
        type[current] = number(parts[1])
        type_name[current] = unquote(substr(value, length(parts[1]) + 2))
    } else if (attribute == "DW_AT_data_member_location") {
        sub(/^DW_OP_plus_uconst /, "", value)
        location[current] = number(value)
    } else if (attribute == "DW_AT_vtable_elem_location") {
        sub(/^DW_OP_constu /, "", value)
        vtable_slot[current] = number(value)
    }
    next
}

END {
    # The definitions at namespace scope: not declarations, not nested types.
    for (die in tag) {
        if (tag[die] !~ /^DW_TAG_(class|structure)_type$/ || (die in declaration) || !(die in die_name)) continue
        if (tag[parent_of[die]] != "DW_TAG_compile_unit") continue
        definition[die_name[die]] = die
    }
    count = split(classes, wanted, " ")
    for (i = 1; i <= count; i++) print_class(wanted[i])
    exit missing
}
