#ifndef ORVANE_APP_CONNECT_DIALOG_P_H
#define ORVANE_APP_CONNECT_DIALOG_P_H

#include <QObject>
#include <QString>
#include <QStringList>

namespace app_detail {

// Lists the entries of a typed directory for the COM tab of the connection
// dialog (files, directories, hidden and system entries, without "." and "..").
class DirList : public QObject {
    Q_OBJECT
public:
    explicit DirList(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    // Emits suggestions(req_path, entries): empty when req_path is no directory.
    void suggest(const QString &req_path);

signals:
    void suggestions(const QString &found_path, const QStringList &found_files);
};

} // namespace app_detail

#endif
