// Arbitrary packets as a Bluetooth adapter's event socket delivers them during an
// inquiry: the parser stays within the packet and hands out bounded, terminated texts.
#include "link/bt.h"
#include "link/bt_ms.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<bt_hci_event> ev(new bt_hci_event());
    static std::unique_ptr<bt_inquiry_ctx> q(new bt_inquiry_ctx());
    if (bt_hci_parse(data, int(size), ev.get()) != 0) return 0;
    if (ev->count < 0 || ev->count > BT_HCI_MAX_FOUND) __builtin_trap();
    if (strnlen(ev->name, sizeof ev->name) == sizeof ev->name) __builtin_trap();
    q->count = 0;
    q->cod_filter = 0;
    for (int i = 0; i < ev->count; ++i) {
        const bt_hci_found &f = ev->found[i];
        if (strnlen(f.name, sizeof f.name) == sizeof f.name) __builtin_trap();
        char text[18];
        bt_hci_address_text(f.bdaddr, text);
        bt_add_result(q.get(), text, f.cod, f.name[0] ? f.name : nullptr, 0);
    }
    for (int i = 0; i < q->count; ++i)
        if (strnlen(q->results[i].name, sizeof q->results[i].name) == sizeof q->results[i].name) __builtin_trap();
    return 0;
}
