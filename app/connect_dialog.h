#ifndef ORVANE_APP_CONNECT_DIALOG_H
#define ORVANE_APP_CONNECT_DIALOG_H

#include "device/pxx_seeker.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QListWidget;
class Ui_ConnectDialog;

namespace app_detail {
class DirList;
}

// Where the operator picks the instrument to connect: attached USB instruments,
// Bluetooth devices found by an inquiry, serial devices by path, and instruments
// on the network found by broadcast or typed by address. Every row has its
// connection string ready; accepting leaves the chosen one in connectionString().
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    using BTDeviceList = ::BTDeviceList;

    ConnectDialog(std::shared_ptr<PXXSeeker> seeker, QWidget *parent);
    ~ConnectDialog() override;

    QString connectionString() const { return m_conn_string; }
    QString connectionName() const { return m_conn_name; }

    // The connection strings of the rows of tab `tab`, in row order.
    QStringList tabConnectionStrings(int tab) const;

    void readSettings();
    void writeSettings();

    // Tab positions.
    enum Tab { USB_TAB = 0, BT_TAB = 1, COM_TAB = 2, NET_TAB = 3 };

public slots:
    void updateUSBTab();
    void updateCOMTab(const QString &found_path, const QStringList &files);
    void updateBTTab(BTDeviceList dev_list, bool done);
    void updateNetTab(const QStringList &list);
    void selectionChanged();
    void connectRequest();
    void discoverRequest();
    void discoverNetRequest();
    void showNetDiscoveryState();
    void checkboxNetStatus(int state);
    void checkboxPort(int state);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QListWidget *listOfTab(int tab) const;
    // Rebuilds a tab's rows and strings together, keeping the chosen row.
    void rebuildTab(int tab, const QStringList &texts, const QStringList &strings,
                    const QStringList &alternativeTexts = QStringList());
    // The typed COM path when it names an existing device that no row stands for.
    QString typedSerialPath() const;
    QString typedNetString();

    std::unique_ptr<Ui_ConnectDialog> ui;
    std::shared_ptr<PXXSeeker> m_seeker;
    QVector<QStringList> m_conn_strings;
    QString m_conn_string;
    QString m_conn_name;
    app_detail::DirList *m_dir_list = nullptr;
};

#endif
