#include "wizards/lin_wizard.h"

#include "device/spectrum.h"
#include "spectrum/picked_file.h"
#include "wizards/measure_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextEdit>

#include <cmath>
#include <cstring>
#include <limits>

// ---- The generated form under another name ---------------------------------
// The generated form takes the name of the hand-written one in the header,
// which the families include without the generated header (a build matter, so
// no benchmark). copyForm below lists its members; a member it misses stays
// null: tests/wizards/test_lin_wizard.cpp, LinWizard.ResultFormMembersAreThePagesObjectsOfTheirNames,
// pins each member and retranslateUi.
#define Ui_LinWizard Ui_LinWizardGenerated
#include "ui_lin_wizard.h"
#undef Ui_LinWizard
// ---- end of the generated form's other name ---------------------------------
#include "ui_upload_lut_page.h"

namespace {

template <class From, class To>
void copyForm(const From &from, To &to)
{
    to.lin_res_page = from.lin_res_page;
    to.verticalLayout = from.verticalLayout;
    to.result_label = from.result_label;
    to.nuc_table = from.nuc_table;
    to.result_desc = from.result_desc;
}

const int kResultPage = 2;
const int kUploadPage = 3;

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString defaultLutPath() { return QDir::currentPath() + QStringLiteral("/lut.dat"); }

} // namespace

void Ui_LinWizard::setupUi(QWizard *wizard)
{
    Ui_LinWizardGenerated generated;
    generated.setupUi(wizard);
    copyForm(generated, *this);
}

void Ui_LinWizard::retranslateUi(QWizard *wizard)
{
    Ui_LinWizardGenerated generated;
    copyForm(*this, generated);
    generated.retranslateUi(wizard);
}

void LinWizardPage::spectrumData(const QVector<int> &, int, int, float) {}

// --- UploadLUTPage

UploadLUTPage::UploadLUTPage() : ui(new Ui_UploadLUTPage)
{
    ui->setupUi(this);
    ui->result_label->hide();
    ui->test_results->hide();
    ui->upload_progress->setRange(0, 100);
    ui->upload_progress->setValue(0);
}

UploadLUTPage::~UploadLUTPage() { delete ui; }

void UploadLUTPage::uploadProgress(int value)
{
    QProgressBar *bar = ui->upload_progress;
    if (value == -1) {
        bar->setValue(bar->maximum());
        ui->result_label->setText(QStringLiteral("FAILURE"));
        ui->result_label->show();
        emit completeChanged();
        return;
    }
    bar->setValue(value);
    if (value == bar->maximum()) {
        ui->result_label->setText(QStringLiteral("SUCCESS"));
        ui->result_label->show();
        ui->test_results->show();
        emit completeChanged();
    }
}

bool UploadLUTPage::isComplete() const { return ui->upload_progress->value() == ui->upload_progress->maximum(); }

// --- LinWizard

LinWizard::LinWizard(specGraphWidget *graph, bool testMode, QWidget *parent)
    : QWizard(parent), ui(new Ui_LinWizard), testMode(testMode)
{
    ui->setupUi(this);
    setWindowTitle(testMode ? QStringLiteral("Test linearization") : QStringLiteral("Linearization"));
    setPage(0, new MeasureEtalonPage(graph, LIN_CHANNELS, testMode));
    ui->lin_res_page->setCommitPage(true);
    setButtonText(QWizard::CustomButton1, QStringLiteral("Upload LUT from file"));
    setButtonText(QWizard::CustomButton2, QStringLiteral("Save LUT to file"));
    showCustomButtons();
    connect(button(QWizard::CustomButton1), &QAbstractButton::clicked, this, &LinWizard::uploadLUTFromFileRequest);
    connect(button(QWizard::CustomButton2), &QAbstractButton::clicked, this, &LinWizard::saveLUTToFileRequest);
    connect(this, &QWizard::currentIdChanged, this, &LinWizard::currentIdChanged);
}

LinWizard::~LinWizard() { delete ui; }

float LinWizard::maxChannelDiff() const { return 3.5f; }

int LinWizard::nextId() const
{
    if (!lutFromFile) return QWizard::nextId();
    return currentId() == kUploadPage ? -1 : kUploadPage;
}

bool LinWizard::needsStabilization() const { return lutUploaded; }

bool LinWizard::needsTestResults() const
{
    const UploadLUTPage *p = uploadPage();
    return p && p->ui->test_results->isChecked();
}

UploadLUTPage *LinWizard::uploadPage() const { return dynamic_cast<UploadLUTPage *>(page(kUploadPage)); }

UploadLUTPage *LinWizard::addUploadPage()
{
    if (!page(kUploadPage)) setPage(kUploadPage, new UploadLUTPage());
    return uploadPage();
}

void LinWizard::showCustomButtons()
{
    setOption(QWizard::HaveCustomButton1, !testMode);
    setOption(QWizard::HaveCustomButton2, false);
}

void LinWizard::spectrumData(std::shared_ptr<Spectrum> spectrum)
{
    if (!spectrum) return;
    auto *p = dynamic_cast<LinWizardPage *>(currentPage());
    if (!p) return;
    p->spectrumData(spectrum->data(), static_cast<int>(spectrum->liveTime()), static_cast<int>(spectrum->clockTime()),
                    spectrum->fwhmCs137());
}

void LinWizard::currentIdChanged(int id)
{
    if (id == kUploadPage) {
        setOption(QWizard::HaveCustomButton1, false);
        setOption(QWizard::HaveCustomButton2, false);
        adjustSize();
        setOption(QWizard::NoCancelButton, true);
        UploadLUTPage *p = uploadPage();
        lutUploaded = uploadLUT();
        if (p) {
            if (lutUploaded) {
                p->setTitle(QStringLiteral("LUT succesfully uploaded to device."));
                p->uploadProgress(100);
            } else {
                p->setTitle(QStringLiteral("Failed to upload LUT to device."));
                p->uploadProgress(-1);
            }
        }
        adjustSize();
        return;
    }
    showCustomButtons();
    if (id == 0) {
        setOption(QWizard::NoCancelButton, false);
        if (QWizardPage *p = page(0)) p->adjustSize();
        adjustSize();
    } else if (id == kResultPage) {
        evaluate();
    }
}

void LinWizard::evaluate()
{
    ui->nuc_table->setRowCount(0);
    ui->result_desc->clear();
    ui->nuc_table->adjustSize();

    // One record per etalon type; the page's rows fill the records of their types.
    lin_etalon records[LIN_ETALONS];
    std::memset(records, 0, sizeof records);
    if (auto *etalons = dynamic_cast<MeasureEtalonPage *>(page(0))) {
        const MeasureEtalonPage::SpectrumList &list = etalons->spectra();
        const int rows = std::min({list.size(), calib_list.size(), LIN_ETALONS});
        for (int j = 0; j < rows; ++j) {
            const QVector<int> *counts = list[j].first;
            const int type = calib_list[j].type;
            if (!counts || type < 0 || type >= LIN_ETALONS) continue;
            const unsigned long long live = list[j].second.liveTime;
            lin_etalon &r = records[type];
            // The analysis takes a 32-bit live time and only asks whether it is 0.
            r.live_time = static_cast<int32_t>(std::min<unsigned long long>(live, std::numeric_limits<int32_t>::max()));
            r.counts = counts->constData();
            r.channels = static_cast<uint32_t>(counts->size());
        }
    }

    float fwhm = 0;
    bool flag = false;
    loadParams(&fwhm, &flag);
    assigned_peaks peaks;
    lin_assign_peaks(records, fwhm, &peaks, flag ? 1 : 0);

    if (testMode) {
        const int space = 2 * (width() - ui->lin_res_page->width());
        setOption(QWizard::NoCancelButton, true);
        ui->result_label->hide();
        fillNucTable(peaks);
        adjustSize();
        resizeToTable(space);
        return;
    }

    if (!linearizeAndGenerateLUT(peaks)) {
        ui->result_label->setText(QStringLiteral("Result: <b>FAILURE<b/>"));
        return;
    }
    ui->result_label->setText(QStringLiteral("Result: <b>SUCCESS<b/>"));
    setOption(QWizard::HaveCustomButton2, true);
    addUploadPage();
    ui->lin_res_page->setSubTitle(QStringLiteral("Press commit to upload LUT to device."));
    ui->lin_res_page->setFinalPage(false);
    adjustSize();
    resizeToTable(width() - ui->lin_res_page->width() + 15);
}

void LinWizard::resizeToTable(int extra)
{
    // Columns as wide as their captions and numbers, and room for the table's
    // frame and scroll bar, so that no caption is cut and no column hides.
    ui->nuc_table->resizeColumnsToContents();
    resize(wizards_detail::wholeTableWidth(ui->nuc_table) + extra, height());
}

void LinWizard::fillNucTable(const assigned_peaks &peaks)
{
    QTableWidget *t = ui->nuc_table;
    t->clearContents();
    t->setColumnHidden(3, true);
    t->setColumnHidden(5, true);

    const double limit = maxChannelDiff();
    const int n = std::max(0, std::min<int>(peaks.count, LIN_MAX_ASSIGNED));
    double sumSquares = 0;
    for (int i = 0; i < n; ++i) {
        const assigned_peak &p = peaks.entry[i];
        const double d = p.found - p.nominal;
        sumSquares += d * d;
        if (t->rowCount() <= i) t->insertRow(i);
        const double nominal = p.nominal == 0 ? std::numeric_limits<double>::epsilon() : p.nominal;
        const QString name = QString::fromLatin1(p.name, static_cast<int>(strnlen(p.name, sizeof p.name)));
        t->setItem(i, 0, new QTableWidgetItem(name));
        t->setItem(i, 1, new QTableWidgetItem(oneDecimal(p.nominal * 3.0)));
        t->setItem(i, 2, new QTableWidgetItem(oneDecimal(p.found)));
        t->setItem(i, 4, new QTableWidgetItem(oneDecimal(p.nominal)));
        t->setItem(i, 6, new QTableWidgetItem(oneDecimal(d)));
        t->setItem(i, 7, new QTableWidgetItem(oneDecimal(std::fabs(d / nominal) * 100.0)));
        if (std::fabs(d) > limit) {
            for (int c = 0; c < t->columnCount(); ++c)
                if (QTableWidgetItem *item = t->item(i, c)) item->setBackground(QColor(210, 50, 50));
        }
    }

    const QString warning =
        QStringLiteral("<font color=\"%1\">Average channel difference too big!</font>").arg(QColor(255, 0, 0).name());
    // Without a single assigned line there is nothing the test could pass on.
    if (n == 0) {
        ui->result_desc->append(warning);
        return;
    }
    const float average = static_cast<float>(std::sqrt(sumSquares / n));
    ui->result_desc->append(QStringLiteral("Average error: <b>%1 [ch]<b/>").arg(QString::number(average)));
    if (average > limit) ui->result_desc->append(warning);
}

void LinWizard::uploadLUTFromFileRequest()
{
    const QString name =
        QFileDialog::getOpenFileName(this, QStringLiteral("Choose a filename to upload the LUT"), defaultLutPath());
    if (name.isEmpty()) return;
    QFile file;
    QString why;
    bool ok = openPickedFile(name, lutFileBytes(), QStringLiteral("a LUT file"), file, &why) == PickedRead::Read;
    if (ok) {
        QDataStream stream(&file);
        ok = loadLUTFromStream(stream);
    }
    if (!ok) {
        tellPickedRefusal(this, QStringLiteral("LUT upload"), QStringLiteral("Failed to load LUT from ") + quoted(name),
                          why);
        return;
    }
    UploadLUTPage *p = addUploadPage();
    setOption(QWizard::NoBackButtonOnLastPage, true);
    p->setFinalPage(true);
    lutFromFile = true;
    next();
}

void LinWizard::saveLUTToFileRequest()
{
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Choose a filename to save the LUT"), defaultLutPath());
    if (name.isEmpty()) return;
    // Written whole or not at all: a failed save leaves no file behind.
    QSaveFile file(name);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QDataStream stream(&file);
        ok = saveLUTToStream(stream) && stream.status() == QDataStream::Ok;
    }
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        QMessageBox::critical(this, QStringLiteral("LUT save"), QStringLiteral("Failed to save LUT to ") + quoted(name),
                              QMessageBox::Ok);
}
