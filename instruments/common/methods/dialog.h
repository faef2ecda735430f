#ifndef ORVANE_INSTRUMENTS_COMMON_METHODS_DIALOG_H
#define ORVANE_INSTRUMENTS_COMMON_METHODS_DIALOG_H

// The shell of the handheld families' assay-method dialogs. Each page is a fresh
// dialog: the dialog asks its host for the next one with method_calib(page), and
// the chosen method travels through the family's settings group (methods/common.h).
// The shell holds the chosen method, reads it when shown and writes it when
// hidden, and answers the list page's six method buttons, "Go back" and "Cancel"
// (the form names them btn_method_1 to btn_method_6, btn_go_back, btn_cancel; the
// family's form is set up on the dialog, which connects them by name), and the
// standard-spectrum files of the editor's Show, Download and Upload buttons.

#include "instruments/common/methods/common.h"
#include "instruments/common/methods/spectrum_file.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

class SpecWidget;

namespace methods {

struct MethodFile;
struct MethodFileBlock;

class MethodDialogBase : public QDialog {
    Q_OBJECT
public:
    int methodIndex() const { return m_method_index; }
    QString methodName() const { return m_method_name; }

signals:
    void method_calib(int page);

public slots:
    void readSettings();
    void writeSettings();

protected:
    MethodDialogBase(const char *settingsGroup, methods::DashRule dash, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // The standard-spectrum files of the editor's Download and Upload buttons: the
    // path asked for when none is given (empty: the operator gave up).
    QString spectrumSavePath(const QString &given);
    QString spectrumOpenPath(const QString &given);
    // Counts to a spectrum file after its live and clock times; a failure is told.
    void saveSpectrumFile(const QString &path, uint64_t liveTime, uint64_t clockTime, const QVector<uint32_t> &counts);
    // A spectrum file of `channels` channels as a block to upload; false, told with the
    // file's rule, when it is none. Its trailer line's fields go to `trailer`.
    bool readSpectrumBlock(const QString &path, int channels, methods::NumberRule rule, methods::MethodFileBlock *block,
                           QStringList *trailer = nullptr);
    // Counts in the spectrum window, shown.
    static void showCounts(SpecWidget *window, const QVector<uint32_t> &counts);

    QString m_method_name;
    int m_method_index = -1;

private slots:
    void on_btn_method_1_clicked();
    void on_btn_method_2_clicked();
    void on_btn_method_3_clicked();
    void on_btn_method_4_clicked();
    void on_btn_method_5_clicked();
    void on_btn_method_6_clicked();
    void on_btn_go_back_clicked();
    void on_btn_cancel_clicked();

private:
    void chooseMethod(int slot);

    const char *m_group;
    methods::DashRule m_dash;
};

} // namespace methods

#endif
