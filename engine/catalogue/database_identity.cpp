// The catalogue's identity: a random id kept in its configuration table.

#include <openssl/rand.h>

#include <array>
#include <random>

#include "engine/catalogue/database.h"
#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {
namespace {

constexpr std::size_t kIdBytes = 16;

std::string new_catalogue_id() {
    std::array<unsigned char, kIdBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // OpenSSL could not seed itself: the system's own source instead.
        std::random_device device;
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(device());
        }
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    id.reserve(2 * kIdBytes);
    for (const unsigned char byte : bytes) {
        id += kDigits[byte >> 4];
        id += kDigits[byte & 0x0f];
    }
    return id;
}

}  // namespace

void BackupDatabase::give_identity() {
    auto& db = connection();
    db.begin_if_needed();
    // A second connection that opened the same new catalogue at once keeps
    // the first one's identity.
    db.prepare(
          "INSERT OR IGNORE INTO configuration (key, value, value_type, description) "
          "VALUES (?1, ?2, 'string', ?3)")
        .bind(1, kCatalogueIdKey)
        .bind(2, new_catalogue_id())
        .bind(3, "The identity of this backup set")
        .run();
}

std::string BackupDatabase::catalogue_id() {
    // The text as stored, whatever type an outside writer gave the entry.
    auto query = connection().prepare("SELECT value FROM configuration WHERE key = ?1");
    query.bind(1, kCatalogueIdKey);
    return query.step() ? query.optional_text_at(0).value_or("") : std::string();
}

}  // namespace kestrova
