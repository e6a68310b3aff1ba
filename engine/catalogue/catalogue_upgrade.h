#pragma once

// Bringing a catalogue written by an earlier build up to date when it is
// opened: the indexes, columns and tables added since, filled in from what
// the catalogue already holds. A catalogue that is up to date is only read.

#include <set>
#include <string>

namespace kestrova {

namespace sqlite {
class Connection;
}

// `tables`: the names of the tables the catalogue holds (the six original
// ones are all there). Runs in one transaction; SQLite errors reach the
// caller with nothing changed.
void upgrade_catalogue(sqlite::Connection& db, const std::set<std::string>& tables);

}  // namespace kestrova
