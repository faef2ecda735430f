#ifndef ORVANE_INSTRUMENTS_COMMON_TABS_USER_NUCLIB_DIALOG_H
#define ORVANE_INSTRUMENTS_COMMON_TABS_USER_NUCLIB_DIALOG_H

// The user nuclide library dialog of the handheld spectrometers: lists the
// libraries an instrument keeps, uploads a packed library file into it, downloads
// one into a file and deletes one (clearing the instrument's active library when
// it was that one). Written once over a small adapter of a generation; a family's
// dialog is an instance with its model-named texts:
//
//     class VN16UserNuclibWidget : public UserNuclibDialog {
//     public:
//         VN16UserNuclibWidget(std::shared_ptr<P3Protocol>, std::shared_ptr<P15Protocol> p15,
//                              const Permissions &, QWidget *parent = nullptr)
//             : UserNuclibDialog(std::make_unique<GenerationNuclibAdapter<P15Protocol, P15_params,
//                                    P15_nuclib_entry>>(p15, offsetof(P15_params, use_nuclib)),
//                                UserNuclibTexts::naming("VN-16"), parent) {}
//     };
//
// The instrument's records: the library table (record kind 13: u32 count, then per
// library u32 id, 4 bytes, a 16-byte name), one library (kind 14, and the upload:
// a 14444-byte entry, id at 0, name at 8, the fixed-form library from 24), deletion
// in list 11. Library files hold the packed form (at most 64000 bytes are read).
// Refused uploads and deletions are told on the "DEVICES" console; a download that
// fails, or a library that cannot be packed, is told in a box and writes no file;
// files are written whole or not at all, named after the library through
// safeFileNamePart.

#include <QDialog>
#include <QList>
#include <QString>

#include <cstring>
#include <memory>

class Protocol;
class Ui_UserNuclibDialog;

namespace tabs {

// What the dialog needs of a generation.
class UserNuclibAdapter {
public:
    virtual ~UserNuclibAdapter() = default;
    // The library table into buf; false when the transfer failed. bytes: what arrived.
    virtual bool readTable(char *buf, int capacity, int &bytes) = 0;
    // One library into `entry` (kEntrySize bytes); true only when it arrived whole.
    virtual bool readLibrary(int id, unsigned char *entry) = 0;
    virtual bool upload(const unsigned char *entry) = 0;
    virtual bool remove(int id) = 0;
    // The parameter record that names the active library, whole.
    virtual bool readParams(QByteArray &record) = 0;
    virtual bool writeParams(const QByteArray &record) = 0;
    // Where the active library's id (u32) sits in it.
    virtual int activeLibraryOffset() const = 0;
    // The line the transfers go over: once it is gone a transfer stops at its next step.
    virtual const Protocol *line() const = 0;

    static constexpr int kEntrySize = 14444;
};

// The adapter of a generation whose protocol has txBuffDownload, setNuclideLibrary,
// deleteRecord, getParams and setParams over its own Params and Entry records.
template <class Protocol, class Params, class Entry>
class GenerationNuclibAdapter : public UserNuclibAdapter {
    static_assert(sizeof(Entry) == kEntrySize, "a user library entry is 14444 bytes");

public:
    GenerationNuclibAdapter(std::shared_ptr<Protocol> protocol, size_t activeOffset)
        : m_protocol(std::move(protocol)), m_offset(int(activeOffset))
    {
    }
    bool readTable(char *buf, int capacity, int &bytes) override
    {
        bytes = 0;
        return m_protocol->txBuffDownload(13, 0, 0, 10000, 0, 0, nullptr, nullptr, nullptr, buf, capacity, &bytes);
    }
    bool readLibrary(int id, unsigned char *entry) override
    {
        int items = 0, bytes = 0;
        const bool ok = m_protocol->txBuffDownload(14, 0, id, 1, 0, 0, &items, nullptr, nullptr,
                                                   reinterpret_cast<char *>(entry), kEntrySize, &bytes);
        return ok && items == 1 && bytes == kEntrySize;
    }
    bool upload(const unsigned char *entry) override
    {
        Entry e;
        std::memcpy(&e, entry, sizeof e);
        return m_protocol->setNuclideLibrary(&e);
    }
    bool remove(int id) override { return m_protocol->deleteRecord(11, id, 0, 0); }
    bool readParams(QByteArray &record) override
    {
        Params p;
        std::memset(&p, 0, sizeof p);
        if (!m_protocol->getParams(p)) return false;
        record = QByteArray(reinterpret_cast<const char *>(&p), int(sizeof p));
        return true;
    }
    bool writeParams(const QByteArray &record) override
    {
        if (record.size() != int(sizeof(Params))) return false;
        Params p;
        std::memcpy(&p, record.constData(), sizeof p);
        return m_protocol->setParams(p);
    }
    int activeLibraryOffset() const override { return m_offset; }
    const Protocol *line() const override { return m_protocol.get(); }

private:
    std::shared_ptr<Protocol> m_protocol;
    int m_offset;
};

// The texts that name the model (the rest are the same for every family).
struct UserNuclibTexts {
    QString upload;       // "Upload library to device"
    QString remove;       // "Delete library from device"
    QString download;     // "Download library from device"
    QString openCaption;  // "Choose a file to load the nuclide library to device"

    // The texts naming `target` ("device", "VN-16" ...).
    static UserNuclibTexts naming(const QString &target);
};

class UserNuclibDialog : public QDialog {
    Q_OBJECT
public:
    UserNuclibDialog(std::unique_ptr<UserNuclibAdapter> adapter, const UserNuclibTexts &texts,
                     QWidget *parent = nullptr);
    ~UserNuclibDialog() override;

    // The instrument's id of each row of the list, in row order.
    const QList<int> &libraryIds() const { return m_ids; }

    static constexpr int kMaxFileBytes = 64000;
    static constexpr int kMaxLibraries = 10000;

public slots:
    // Makes the dialog modal, fills the list and runs it; returns its result.
    int execute();

protected slots:
    void fillTable();
    void on_btn_upload_clicked();
    void on_btn_delete_clicked();
    void on_btn_download_clicked();
    void on_btn_close_clicked();

private:
    int selectedId() const;
    void fitNames();
    void warn(const QString &text);

    std::unique_ptr<Ui_UserNuclibDialog> m_form;
    std::unique_ptr<UserNuclibAdapter> m_adapter;
    UserNuclibTexts m_texts;
    QList<int> m_ids;
};

// The pieces of the dialog's work, for the families and the tests.

// Library ids and names of a table of `bytes` downloaded bytes: the count clamped to
// the items that arrived whole and to kMaxLibraries; names read up to their first
// zero byte (16 at most), one character per byte.
struct UserLibrary {
    int id;
    QString name;
};
QList<UserLibrary> parseLibraryTable(const char *table, int bytes);

// The 14444-byte upload entry of a fixed-form library (14420 bytes) named `name`
// (UTF-8, cut to 16 bytes): header words, count, and per entry its head and as many
// lines as it says (at most 15); everything else zero.
QByteArray entryFromFixed(const unsigned char *fixed, const QString &name);
// The fixed form of a downloaded entry; false (nothing built) when it claims more
// than 100 entries.
bool fixedFromEntry(const unsigned char *entry, unsigned char *fixed);

} // namespace tabs

#endif
