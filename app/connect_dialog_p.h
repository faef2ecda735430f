#ifndef ORVANE_APP_CONNECT_DIALOG_P_H
#define ORVANE_APP_CONNECT_DIALOG_P_H

#include <QObject>
#include <QString>
#include <QStringList>

namespace app_detail {

// Lists the machine's serial devices for the COM tab of the connection dialog:
// ttyS*, ttyUSB*, ttyACM* and serial/by-id/* of the device folder, sorted (so
// that ttyS2 comes before ttyS10). Nothing else of the folder is offered.
class DirList : public QObject {
    Q_OBJECT
public:
    explicit DirList(QObject *parent = nullptr) : QObject(parent) {}

    // The device folder, "/dev" unless set (tests use a folder of their own).
    static void setDeviceRoot(const QString &root);
    static QString deviceRoot();
    static QStringList serialDevices();

public slots:
    // Emits suggestions(req_path, serialDevices()), full paths.
    void suggest(const QString &req_path);

signals:
    void suggestions(const QString &found_path, const QStringList &found_files);
};

} // namespace app_detail

#endif
