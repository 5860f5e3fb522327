// Word lists the sample school draws its people and places from.
#include "NameBank.h"

namespace NameBank {

// Each list is a function-local static that is built on the first call and kept for the rest of
// the program, and callers get a reference rather than a copy. The generator draws first names for
// staff, students, guardians and students' middle names.
const std::vector<std::string>& FemaleFirstNames() {
    static const std::vector<std::string> names = {
        "Emma",   "Olivia",  "Ava",    "Sophia",  "Isabella",  "Mia",      "Amelia", "Harper",
        "Evelyn", "Abigail", "Emily",  "Ella",    "Madison",   "Scarlett", "Grace",  "Chloé",
        "Lily",   "Aria",    "Layla",  "Nora",    "Zoë",       "Riley",    "Hannah", "Stella",
        "Leah",   "Lucy",    "Maya",   "Aaliyah", "Priya",     "Aisha",    "Fatima", "Ngozi",
        "Renée",  "Siobhán", "Inés",   "Aimée",   "Mary-Kate", "Noëlle",   "Ana",    "Mei",
        "Yuki",   "Ximena",  "Brontë", "Maëlle",  "Sarah",     "Julia",    "Nadia",  "Keisha"};
    return names;
}

// The male list has the same 48 entries as the female one and a similar mix, including apostrophes
// and letters such as Ł and ø, which MailPart drops.
const std::vector<std::string>& MaleFirstNames() {
    static const std::vector<std::string> names = {
        "Liam",   "Noah",     "Ethan",   "Mason",     "Lucas",   "Logan",   "James",  "Benjamin",
        "Elijah", "Aiden",    "Jackson", "Sebastian", "Mateo",   "Jacob",   "Owen",   "Daniel",
        "Henry",  "Samuel",   "Wyatt",   "Carter",    "Jayden",  "Gabriel", "Dylan",  "Caleb",
        "Isaac",  "Julian",   "Ryan",    "Nathan",    "Wei",     "Hiroshi", "Omar",   "Kwame",
        "José",   "François", "Björn",   "Søren",     "D'Andre", "Seán",    "Jürgen", "Łukasz",
        "Raúl",   "Thiago",   "Ali",     "Diego",     "Connor",  "Tomás",   "Marcus", "Andrés"};
    return names;
}

// Last names include spaces, periods, hyphens and apostrophes, so code that builds text from them
// must pass them through quoting.
const std::vector<std::string>& LastNames() {
    static const std::vector<std::string> names = {
        "Smith",    "Johnson",    "Williams",     "Brown",      "Jones",       "Garcia",
        "Miller",   "Davis",      "Rodriguez",    "Martinez",   "Hernandez",   "Lopez",
        "Gonzalez", "Wilson",     "Anderson",     "Thomas",     "Taylor",      "Moore",
        "Jackson",  "Martin",     "Lee",          "Perez",      "Thompson",    "White",
        "Harris",   "Sanchez",    "Clark",        "Ramirez",    "Lewis",       "Robinson",
        "Walker",   "Young",      "Allen",        "King",       "Wright",      "Scott",
        "Torres",   "Nguyen",     "Hill",         "Flores",     "Green",       "Adams",
        "O'Brien",  "O'Neil",     "D'Angelo",     "McDonald",   "MacLeod",     "Núñez",
        "Peña",     "Müller",     "Schröder",     "Côté",       "Bélanger",    "Gagné",
        "Lefèvre",  "St. Pierre", "Van der Berg", "De La Cruz", "Smith-Jones", "Al-Hassan",
        "Kowalski", "Chen",       "Wang",         "Kim",        "Patel",       "Singh",
        "Okafor",   "Yamamoto",   "Fitzgerald",   "Ó Briain"};
    return names;
}

// Each street follows a random house number in staff and guardian addresses.
const std::vector<std::string>& Streets() {
    static const std::vector<std::string> names = {
        "Maple St",         "Oak Ave",       "Elm St",       "Pleasant St", "Main St",
        "Chestnut Hill Rd", "Old County Rd", "Route 9",      "Prospect St", "O'Brien Way",
        "Water St",         "Church St",     "Highland Ave", "Lakeview Dr", "Summer St",
        "Rue Saint-André",  "Cedar Ln",      "Forest Ave"};
    return names;
}

// Towns fill the town of staff and guardian addresses. No ZIP code is tied to a town, since the
// ZIP is drawn separately.
const std::vector<std::string>& Towns() {
    static const std::vector<std::string> names = {"Maplewood",  "Fairview",    "Ashford",
                                                   "Brookline",  "Westborough", "Northbridge",
                                                   "Shrewsbury", "Grafton"};
    return names;
}

// Each entry holds exactly three strings, which AddStudents reads as place[0] to place[2]. Entries
// without a state or province hold empty text rather than leaving the element out.
const std::vector<std::vector<std::string>>& BirthPlaces() {
    static const std::vector<std::vector<std::string>> places = {
        {"Worcester", "MA", "USA"},     {"Boston", "MA", "USA"},
        {"Providence", "RI", "USA"},    {"Hartford", "CT", "USA"},
        {"Montréal", "QC", "Canada"},   {"São Paulo", "SP", "Brazil"},
        {"Coeur d'Alene", "ID", "USA"}, {"Cork", "", "Ireland"},
        {"San Juan", "PR", "USA"},      {"Zürich", "ZH", "Switzerland"},
        {"Lagos", "", "Nigeria"},       {"Manchester", "NH", "USA"}};
    return places;
}

// Keeps only the ASCII letters and lowers the capitals. The bytes of accented letters,
// apostrophes, spaces, periods and hyphens are dropped, so "O'Brien" gives "obrien" and "Núñez"
// gives "nez".
std::string MailPart(const std::string& name) {
    std::string part;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            part += static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z')
            part += c;
    }
    // A name with no ASCII letter at all yields "x", so the part never comes back empty.
    return part.empty() ? "x" : part;
}

} // namespace NameBank
