// A module as the program's own are built: one exported function per table.
// The loader's test opens it by name from the folder of the core library.

struct TestTable {
    int version;
    int (*answer)();
};

namespace {

int fortyTwo() { return 42; }

const TestTable ofThisBuild{1, &fortyTwo};
const TestTable ofAnotherBuild{2, &fortyTwo};

} // namespace

extern "C" __attribute__((visibility("default"))) const TestTable* quellix_test_module() { return &ofThisBuild; }
extern "C" __attribute__((visibility("default"))) const TestTable* quellix_test_module_other() { return &ofAnotherBuild; }
extern "C" __attribute__((visibility("default"))) const TestTable* quellix_test_module_none() { return nullptr; }
