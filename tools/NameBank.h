// Word lists the sample school draws its people and places from.
//
// The lists mix plain names with the awkward ones real schools have:
// apostrophes, hyphens, accented letters (Latin-1, which the importer's
// 8-bit files can carry) and a few letters outside Latin-1.
#pragma once

#include <string>
#include <vector>

namespace NameBank {

const std::vector<std::string>& FemaleFirstNames();
const std::vector<std::string>& MaleFirstNames();
const std::vector<std::string>& LastNames();
const std::vector<std::string>& Streets();
const std::vector<std::string>& Towns();
//! Birth places as (city, state or province, country).
const std::vector<std::vector<std::string>>& BirthPlaces();

//! The letters a-z of a name in lower case, for e-mail addresses.
std::string MailPart(const std::string& name);

} // namespace NameBank
