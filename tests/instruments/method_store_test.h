#ifndef ORVANE_TESTS_INSTRUMENTS_METHOD_STORE_TEST_H
#define ORVANE_TESTS_INSTRUMENTS_METHOD_STORE_TEST_H

// The simulator's method store and the requests it saw, as the assay-method
// dialog tests read and set them, over any fixture with edit() and
// requestsSince() (tests/instruments/instrument_fixture.h):
//
//     class Hz8Methods : public methodtest::MethodStoreTest<hz8test::Hz8Test> {};
//     store("Soil", record);  EXPECT_EQ(last(8349, from), expected);

#include "tests/sim/sim_handheld.h"
#include "tests/sim/sim_methods.h"

#include <string>

namespace methodtest {

template <class Base>
class MethodStoreTest : public Base {
protected:
    orvsim::Bytes stored(const std::string &name)
    {
        orvsim::Bytes b;
        this->edit([&](orvsim::Instrument &in) {
            const auto &h = orvsim::handheldState(in);
            auto it = h.methods.find(name);
            if (it != h.methods.end()) b = it->second;
        });
        return b;
    }
    void store(const std::string &name, const orvsim::Bytes &record)
    {
        this->edit([&](orvsim::Instrument &in) { orvsim::handheldState(in).methods[name] = record; });
    }
    orvsim::Bytes storedSpectrum(const std::string &method, int slot, int type)
    {
        orvsim::Bytes b;
        this->edit([&](orvsim::Instrument &in) {
            const auto &h = orvsim::handheldState(in);
            auto it = h.method_spectra.find(orvsim::MethodSpectrumKey(method, slot, type));
            if (it != h.method_spectra.end()) b = it->second;
        });
        return b;
    }
    void storeSpectrum(const std::string &method, int slot, int type, const orvsim::Bytes &block)
    {
        this->edit([&](orvsim::Instrument &in) {
            orvsim::handheldState(in).method_spectra[orvsim::MethodSpectrumKey(method, slot, type)] = block;
        });
    }
    // The payload of the newest request of `code` since `from`; empty when none.
    orvsim::Bytes last(int code, size_t from = 0) const
    {
        const auto r = this->requestsSince(from, code);
        return r.empty() ? orvsim::Bytes() : r.back().payload;
    }
    size_t count(int code, size_t from) const { return this->requestsSince(from, code).size(); }
};

} // namespace methodtest

#endif
