/* The keywords the validator must recognise, written once for every test
 * that needs them: the fake validator, the C client, the list's own test and
 * the fuzz target's reading of the token rules. Kept apart from the server's
 * list on purpose, so that a word changed, lost or added there shows as a
 * difference here. Plain C data, so that C and C++ tests read the same
 * array. In the server's fixed order (not sorted). */
#ifndef TESTS_SUPPORT_MOTS_CLES_ATTENDUS_H_
#define TESTS_SUPPORT_MOTS_CLES_ATTENDUS_H_

static const char* const kMotsClesAttendus[] = {
    "if",       "else",        "goto",         "switch",     "do",
    "while",    "for",         "public",       "private",    "protected",
    "const",    "volatile",    "extern",       "static",     "struct",
    "class",    "enum",        "union",        "signed",     "unsigned",
    "char",     "wchar_t",     "bool",         "short",      "int",
    "long",     "float",       "double",       "void",       "true",
    "false",    "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast",
    "new",      "delete",      "return",       "try",        "throw",
    "operator", "using",       "namespace",    "template",   "typename",
    "typedef"};

enum { kNombreMotsClesAttendus = sizeof kMotsClesAttendus / sizeof kMotsClesAttendus[0] };

#endif /* TESTS_SUPPORT_MOTS_CLES_ATTENDUS_H_ */
