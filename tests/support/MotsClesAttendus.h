/* The keywords the validator must recognise, written once for every test
 * that needs them: the fake validator, the C client, the list's own test and
 * the fuzz target's reading of the token rules. Kept apart from the server's
 * list on purpose, so that a word changed, lost or added there shows as a
 * difference here. Plain C data, so that C and C++ tests read the same
 * array. In byte order. */
#ifndef TESTS_SUPPORT_MOTS_CLES_ATTENDUS_H_
#define TESTS_SUPPORT_MOTS_CLES_ATTENDUS_H_

static const char* const kMotsClesAttendus[] = {
    "bool",         "char",
    "class",        "const",
    "const_cast",   "delete",
    "do",           "double",
    "dynamic_cast", "else",
    "enum",         "extern",
    "false",        "float",
    "for",          "goto",
    "if",           "int",
    "long",         "namespace",
    "new",          "operator",
    "private",      "protected",
    "public",       "reinterpret_cast",
    "return",       "short",
    "signed",       "static",
    "static_cast",  "struct",
    "switch",       "template",
    "throw",        "true",
    "try",          "typedef",
    "typename",     "union",
    "unsigned",     "using",
    "void",         "volatile",
    "wchar_t",      "while",
};

enum { kNombreMotsClesAttendus = sizeof kMotsClesAttendus / sizeof kMotsClesAttendus[0] };

#endif /* TESTS_SUPPORT_MOTS_CLES_ATTENDUS_H_ */
