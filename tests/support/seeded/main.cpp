// Writes the migrated and seeded database that tests start from.

#include "storage/copy.hpp"
#include "storage/open.hpp"
#include "storage/seed.hpp"

int main(int argc, char** argv) try {
  using namespace reva;
  if (argc != 2) throw Refusal("usage: vellacord-seeded FILE");
  storage::discard_database(argv[1]);
  Connection db = db::open(argv[1]);
  db::seed_concepts(db, db::built_in_seed());
} catch (const std::exception& failure) {
  fmt::print(stderr, "{}\n", failure.what());
  return 1;
}
