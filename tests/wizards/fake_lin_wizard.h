#ifndef ORVANE_TESTS_WIZARDS_FAKE_LIN_WIZARD_H
#define ORVANE_TESTS_WIZARDS_FAKE_LIN_WIZARD_H

// A linearisation wizard whose instrument is a script: every call of the
// pure virtual operations is logged in order, and the answers come from the
// fields below.

#include "wizards/lin_wizard.h"

#include <QByteArray>
#include <QDataStream>
#include <QStringList>
#include <QTableWidget>
#include <QTextEdit>

#include <cstring>

namespace wiztest {

class FakeLinWizard : public LinWizard {
public:
    FakeLinWizard(specGraphWidget *graph, bool testMode) : LinWizard(graph, testMode, nullptr) {}

    // Script.
    bool evaluation = true; // linearizeAndGenerateLUT's answer
    bool upload = true;     // uploadLUT's answer
    float fwhm = 7.5f;
    bool flag = false;
    float limit = -1; // maxChannelDiff; -1: the base's
    static constexpr int kLutBytes = 64;

    bool starts = true; // what startMeasure() answers

    // Record.
    QStringList calls;   // loadParams with a null flag pointer is not logged
    int fwhmQueries = 0; // loadParams(fwhm, nullptr)
    assigned_peaks peaks{};
    QByteArray lut; // the current table (empty: none)
    QList<int> progressSeen;

    float maxChannelDiff() const override { return limit < 0 ? LinWizard::maxChannelDiff() : limit; }
    bool startMeasure() override
    {
        calls << "startMeasure";
        return starts;
    }
    void stopMeasure() override { calls << "stopMeasure"; }
    void loadParams(float *f, bool *b) override
    {
        if (b)
            calls << "loadParams";
        else
            ++fwhmQueries;
        if (f) *f = fwhm;
        if (b) *b = flag;
    }
    bool linearizeAndGenerateLUT(assigned_peaks &p) override
    {
        calls << "linearizeAndGenerateLUT";
        peaks = p;
        if (evaluation) lut = QByteArray(kLutBytes, 'L');
        return evaluation;
    }
    bool uploadLUT() override
    {
        calls << "uploadLUT";
        if (auto *p = dynamic_cast<UploadLUTPage *>(page(3))) {
            p->uploadProgress(40);
            progressSeen << 40;
        }
        return upload;
    }
    bool loadLUTFromStream(QDataStream &s) override
    {
        calls << "loadLUTFromStream";
        QByteArray bytes(kLutBytes, 0);
        if (s.readRawData(bytes.data(), kLutBytes) != kLutBytes) {
            lut.clear();
            return false;
        }
        lut = bytes;
        return true;
    }
    qint64 lutFileBytes() const override { return kLutBytes; }
    bool saveLUTToStream(QDataStream &s) override
    {
        calls << "saveLUTToStream";
        if (lut.isEmpty()) return false;
        return s.writeRawData(lut.constData(), lut.size()) == lut.size();
    }

    using LinWizard::fillNucTable;
    using LinWizard::lutFromFile;
    using LinWizard::lutUploaded;
    Ui_LinWizard *form() const { return ui; }
    MeasureEtalonPage *etalons() const { return dynamic_cast<MeasureEtalonPage *>(page(0)); }
    UploadLUTPage *uploadPage() const { return dynamic_cast<UploadLUTPage *>(page(3)); }
};

} // namespace wiztest

#endif
