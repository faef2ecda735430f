// The user nuclide library records as instruments send them: the library table and
// one library entry turned into the fixed form and packed for a file; and the upload
// entry built from a fixed form.

#include "analysis/nuclib.h"
#include "instruments/common/tabs/user_nuclib_dialog.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using tabs::UserNuclibAdapter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 300000) return 0;
    // Exact-size copies, so reads past what arrived are caught.
    const std::vector<char> table(data, data + size);
    tabs::parseLibraryTable(table.data(), int(table.size()));

    std::vector<unsigned char> entry(UserNuclibAdapter::kEntrySize, 0);
    std::memcpy(entry.data(), data, std::min(size, entry.size()));
    std::vector<unsigned char> fixed(NUCLIB_FIXED_SIZE, 0);
    if (tabs::fixedFromEntry(entry.data(), fixed.data())) {
        std::vector<char> packed(64000);
        int length = 0;
        nuclib_compress(fixed.data(), int(fixed.size()), packed.data(), int(packed.size()), &length);
    }

    std::vector<unsigned char> image(NUCLIB_FIXED_SIZE, 0);
    std::memcpy(image.data(), data, std::min(size, image.size()));
    tabs::entryFromFixed(image.data(),
                         QString::fromLatin1(reinterpret_cast<const char *>(data), int(std::min<size_t>(size, 40))));
    return 0;
}
