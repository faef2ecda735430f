/*
 * Lets the operator pick an instrument by USB, Bluetooth, serial device or network address and
 * leaves the choice as a connection string in m_conn_string. Device reports reach one update slot
 * per tab, which fills the visible list and m_conn_strings[tab] in step, so one row number indexes
 * both. selectionChanged() decides whether Connect is enabled; connectRequest() turns the row or
 * the typed text into the string and accepts. Showing the dialog starts network discovery, and
 * hiding it stops that and any Bluetooth search.
 */
#include "app/connect_dialog.h"

#include "app/connect_dialog_p.h"
#include "app/console.h"
#include "link/comm.h"
#include "link/net_broadcast.h"
#include "link/pxx_comm.h"
#include "spectrum/program_settings.h"

#include "ui_connect_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHideEvent>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>

#include <algorithm>

namespace app_detail {

namespace {
QString &rootPath()
{
    // One root for the whole process, returned by reference so that setDeviceRoot() can replace
    // it.
    static QString root = QStringLiteral("/dev");
    return root;
}

// ttyS2 before ttyS10: runs of digits compare by their value.
bool numberAwareLess(const QString &a, const QString &b)
{
    // i and j move separately, because equal numbers may have different lengths, as 7 and 007 do.
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Leading zeros aside, a longer run is a larger number.
            QStringRef na = a.midRef(i, ei - i), nb = b.midRef(j, ej - j);
            while (na.size() > 1 && na.startsWith(QLatin1Char('0'))) na = na.mid(1);
            while (nb.size() > 1 && nb.startsWith(QLatin1Char('0'))) nb = nb.mid(1);
            // For ttyS2 and ttyS10 the runs are "2" and "10": 1 digit against 2, so ttyS2 comes
            // first. Nothing is converted to an integer, so long serial numbers cannot overflow.
            if (na.size() != nb.size()) return na.size() < nb.size();
            // At equal length, text order of digits is also their numeric order.
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One text has ended, and the one with less left goes first. Equal texts give false, which
    // std::sort needs from its comparison.
    return a.size() - i < b.size() - j;
}
} // namespace

void DirList::setDeviceRoot(const QString &root) { rootPath() = root; }

QString DirList::deviceRoot() { return rootPath(); }

QStringList DirList::serialDevices()
{
    QStringList found;
    // Device nodes are neither plain files nor folders to QDir; without QDir::System they would
    // not be listed.
    const QDir::Filters filter = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    const QDir root(rootPath());
    for (const QString &name :
         root.entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, filter))
        found << root.filePath(name);
    // Lies under the same root, so setDeviceRoot() moves it too. A folder that does not exist
    // gives no names.
    const QDir byId(root.filePath(QStringLiteral("serial/by-id")));
    for (const QString &name : byId.entryList(filter)) found << byId.filePath(name);
    std::sort(found.begin(), found.end(), numberAwareLess);
    return found;
}

// The requested path travels with the list, so that updateCOMTab() knows which row to select.
void DirList::suggest(const QString &req_path) { emit suggestions(req_path, serialDevices()); }

} // namespace app_detail

namespace {

const int kComMaxLength = 100;
const int kDefaultPort = 4444;

// A text for a C builder: at most the buffer's size, always terminated.
QByteArray cText(const QString &text) { return text.toUtf8().left(COMM_CONN_STRING_SIZE * 2); }

QString netString(const QString &address, int port)
{
    char conn[COMM_CONN_STRING_SIZE] = {};
    // A builder's failure becomes an empty string, which the callers take as "no connection
    // possible".
    if (PXX_make_net_conn_string(conn, cText(address).constData(), port) != 0) return QString();
    return QString::fromUtf8(conn);
}

QString buildSerialPathString(const QString &path)
{
    char conn[COMM_CONN_STRING_SIZE] = {};
    if (comm_make_conn_string_serial_path(conn, cText(path).constData(), 115200, 8, 1, 0, 0) != 0)
        return QString();
    return QString::fromUtf8(conn);
}

// The string for a device path; a link the string cannot hold (the long names
// of serial/by-id) stands for its device. Empty, with the reason in `why`, when
// neither fits.
QString serialPathString(const QString &path, QString *why = nullptr)
{
    QString string = buildSerialPathString(path);
    const QFileInfo info(path);
    // The string then names the target, for example /dev/ttyUSB0, and no longer follows the link
    // if the adaptor later gets another number. For a dangling link the canonical path is empty.
    if (string.isEmpty() && info.isSymLink()) string = buildSerialPathString(info.canonicalFilePath());
    if (string.isEmpty() && why) {
        if (path.contains(QLatin1Char(')')))
            *why = ConnectDialog::tr("The device path holds a \")\", which a connection cannot carry:\n%1").arg(path);
        else
            *why = ConnectDialog::tr("The device path is longer than %1 bytes, which a connection cannot carry:\n%2\n"
                                     "Give the device itself (for example /dev/ttyUSB0) or a shorter link to it.")
                       .arg(COMM_PATH_MAX)
                       .arg(path);
    }
    return string;
}

// A typed text that names a folder: the operator has not chosen a device yet.
bool isFolderText(const QString &text) { return text.endsWith(QLatin1Char('/')) || QFileInfo(text).isDir(); }

} // namespace

ConnectDialog::ConnectDialog(std::shared_ptr<PXXSeeker> seeker, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui_ConnectDialog()), m_seeker(std::move(seeker))
{
    ui->setupUi(this);
    // One list of strings per tab. It must have its size before updateUSBTab(), since rebuildTab()
    // ignores a tab beyond it.
    m_conn_strings.resize(ui->tabWidget->count());
    updateUSBTab();
    readSettings();
    // Needed before the queued connection below: Qt stores a queued signal's arguments by their
    // registered type.
    qRegisterMetaType<BTDeviceList>("BTDeviceList");

    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->connectButton, &QPushButton::clicked, this, &ConnectDialog::connectRequest);
    connect(ui->discoverButton, &QPushButton::clicked, this, &ConnectDialog::discoverRequest);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &ConnectDialog::selectionChanged);
    for (QListWidget *list : {ui->listUSB, ui->listBT, ui->list_com, ui->list_net})
        connect(list, &QListWidget::itemSelectionChanged, this, &ConnectDialog::selectionChanged);
    connect(ui->discoverNetButton, &QPushButton::clicked, this, &ConnectDialog::discoverNetRequest);
    if (m_seeker) {
        // Queued, so the list is rebuilt from the event loop and not inside the seeker's own call.
        connect(m_seeker.get(), &PXXSeeker::deviceUSBListChanged, this, &ConnectDialog::updateUSBTab,
                Qt::QueuedConnection);
        connect(m_seeker.get(), &PXXSeeker::discoveredBTDevices, this, &ConnectDialog::updateBTTab,
                Qt::QueuedConnection);
        connect(m_seeker.get(), &PXXSeeker::discoveredNetDevices, this, &ConnectDialog::updateNetTab);
    }
    connect(ui->checkbox_net, &QCheckBox::stateChanged, this, &ConnectDialog::checkboxNetStatus);
    connect(ui->checkbox_port, &QCheckBox::stateChanged, this, &ConnectDialog::checkboxPort);

    m_dir_list = new app_detail::DirList(this);
    connect(ui->custom_com, &QLineEdit::textChanged, m_dir_list, &app_detail::DirList::suggest);
    connect(m_dir_list, &app_detail::DirList::suggestions, this, &ConnectDialog::updateCOMTab);
    // A typed device path can be connected to as it stands.
    connect(ui->custom_com, &QLineEdit::textChanged, this, &ConnectDialog::selectionChanged);
    ui->custom_com->setMaxLength(kComMaxLength);
    // Set after the connections above, so that textChanged fills the COM list and sets the Connect
    // button at once.
    ui->custom_com->setText(QStringLiteral("/dev/"));
}

// The widgets still exist while this body runs, so the current tab can be read here.
ConnectDialog::~ConnectDialog() { writeSettings(); }

QStringList ConnectDialog::tabConnectionStrings(int tab) const
{
    return tab >= 0 && tab < m_conn_strings.size() ? m_conn_strings[tab] : QStringList();
}

QListWidget *ConnectDialog::listOfTab(int tab) const
{
    // Each page is expected to hold one list, found by type; with a second one on a page, this
    // could return the wrong list. A tab that does not exist gives null.
    QWidget *page = ui->tabWidget->widget(tab);
    return page ? page->findChild<QListWidget *>() : nullptr;
}

void ConnectDialog::rebuildTab(int tab, const QStringList &texts, const QStringList &strings,
                               const QStringList &alternativeTexts)
{
    QListWidget *list = listOfTab(tab);
    if (!list || tab >= m_conn_strings.size()) return;
    // Taken before clear(), which deletes the item. The selection is carried over by text because
    // row numbers shift when devices come and go.
    const QString remembered = list->currentItem() ? list->currentItem()->text() : QString();
    list->clear();
    m_conn_strings[tab].clear();
    int select = -1;
    for (int i = 0; i < texts.size(); ++i) {
        list->addItem(texts[i]);
        // Added together with its row, as connectRequest() looks the string up by row number.
        // strings must be at least as long as texts.
        m_conn_strings[tab].append(strings[i]);
        if (!remembered.isEmpty() &&
            (texts[i] == remembered || (i < alternativeTexts.size() && alternativeTexts[i] == remembered)))
            select = i;
    }
    // Without a match nothing is selected, rather than another device that moved into the old row.
    if (select >= 0) list->setCurrentRow(select);
}

void ConnectDialog::updateUSBTab()
{
    QStringList found;
    if (m_seeker) m_seeker->listUSBDevices(found);
    QStringList texts, strings;
    for (const QString &s : found) {
        // Cut one byte short of the buffer size, which leaves room for the terminator.
        const QByteArray conn = s.toUtf8().left(COMM_CONN_STRING_SIZE - 1);
        char id[COMM_CONN_STRING_SIZE] = {};
        comm_get_devid_string(conn.constData(), id);
        const QString name = QString::fromUtf8(id);
        QString string = s;
        // These instruments speak through the converter's serial mode.
        if (name.startsWith(QLatin1Char('4'))) {
            // If this string cannot be built, the row keeps the one the seeker gave.
            char ftdi[COMM_CONN_STRING_SIZE] = {};
            if (comm_make_conn_string_ftdi_serial(ftdi, id, 38400, 8, 1, 0, 0) == 0)
                string = QString::fromUtf8(ftdi);
        }
        texts.append(name);
        strings.append(string);
    }
    rebuildTab(USB_TAB, texts, strings);
}

void ConnectDialog::updateCOMTab(const QString &found_path, const QStringList &files)
{
    // The form may come without a COM tab, and m_conn_strings then has no entry at this index.
    if (ui->tabWidget->count() <= COM_TAB) return;
    QStringList texts, strings;
    for (const QString &path : files) {
        const QString string = serialPathString(path);
        // A path the connection string cannot hold gets no row.
        if (string.isEmpty()) continue;
        texts.append(path);
        strings.append(string);
    }
    // This slot runs on each change of the typed text, so the list is refilled only when it
    // differs from what is shown.
    QStringList shown;
    for (int i = 0; i < ui->list_com->count(); ++i) shown << ui->list_com->item(i)->text();
    // The strings are compared too: a long by-id link keeps its text while the device it stands
    // for changes, for example from ttyUSB0 to ttyUSB1.
    if (texts != shown || strings != m_conn_strings[COM_TAB]) {
        ui->list_com->clear();
        ui->list_com->addItems(texts);
        m_conn_strings[COM_TAB] = strings;
    }
    // The row of exactly the typed path first, else the first that begins with
    // it; none while the text is only a folder.
    int select = -1;
    for (int i = 0; i < ui->list_com->count() && select < 0; ++i) {
        if (ui->list_com->item(i)->text() == found_path) select = i;
    }
    // "/dev/ttyU" selects the first row that begins with it; "/dev/" is a folder and selects none.
    for (int i = 0; i < ui->list_com->count() && select < 0 && !isFolderText(found_path); ++i) {
        if (ui->list_com->item(i)->text().startsWith(found_path)) select = i;
    }
    // A row that no longer fits must lose its selection, because connectRequest() takes a selected
    // row before the typed path.
    if (select >= 0) ui->list_com->setCurrentRow(select);
    else ui->list_com->setCurrentRow(-1);
    // Called directly, since the list sends no signal when its selection stays the same, while the
    // typed path may have become valid or invalid.
    selectionChanged();
}

void ConnectDialog::updateBTTab(BTDeviceList dev_list, bool done)
{
    QStringList texts, strings, addresses;
    for (const auto &entry : dev_list) {
        const QString &name = entry.first;
        const QString &address = entry.second;
        char conn[COMM_CONN_STRING_SIZE] = {};
        PXX_make_bt_conn_string(conn, cText(address).constData(), cText(name).constData());
        texts.append(name.isEmpty() ? address : name);
        strings.append(QString::fromUtf8(conn));
        // Passed as the alternative text: a device first listed by its address stays selected when
        // a later report brings its name.
        addresses.append(address);
    }
    rebuildTab(BT_TAB, texts, strings, addresses);
    // Reports with done false only update the list; the button returns with the last one.
    if (done) ui->discoverButton->setEnabled(true);
}

void ConnectDialog::updateNetTab(const QStringList &list)
{
    QStringList texts, strings;
    for (const QString &text : list) {
        const QString string = netString(text, kDefaultPort);
        // Skipped before either list grows, so rows and strings stay in step.
        if (string.isEmpty()) continue;
        texts.append(text);
        strings.append(string);
    }
    rebuildTab(NET_TAB, texts, strings);
}

QString ConnectDialog::typedSerialPath() const
{
    const QString path = ui->custom_com->text();
    const QFileInfo info(path);
    // A typed path counts only while something exists there and it is not a folder. This enables
    // Connect without a selected row.
    if (path.isEmpty() || !info.exists() || info.isDir()) return QString();
    return path;
}

// Connect needs a selected row on the current tab, or an existing typed device on the COM tab, or
// the ticked address box on the Net tab. The address itself is checked only by typedNetString().
void ConnectDialog::selectionChanged()
{
    const int tab = ui->tabWidget->currentIndex();
    QListWidget *list = listOfTab(tab);
    bool enabled = list && !list->selectedItems().isEmpty();
    if (tab == COM_TAB && !typedSerialPath().isEmpty()) enabled = true;
    if (tab == NET_TAB && ui->checkbox_net->isChecked()) enabled = true;
    ui->connectButton->setEnabled(enabled);
}

void ConnectDialog::discoverRequest()
{
    // One search at a time: the disabled button marks a running one until updateBTTab() gets done,
    // or the dialog hides.
    if (!ui->discoverButton->isEnabled()) return;
    ui->discoverButton->setEnabled(false);
    if (m_seeker) m_seeker->discoverBT();
}

// Without its receiver discovery finds nothing: the Net tab and "MAIN" say why,
// rather than an empty list that looks like a network without instruments.
void ConnectDialog::showNetDiscoveryState()
{
    // An empty text means that discovery works; it is also the answer without a seeker.
    const QString problem = m_seeker ? m_seeker->netDiscoveryProblem() : QString();
    ui->discoverNetButton->setEnabled(problem.isEmpty());
    ui->label_net_discovery->setVisible(!problem.isEmpty());
    if (problem.isEmpty()) return;
    const QString text = tr("Network discovery is unavailable: %1. Instruments can still be connected by their "
                            "address.")
                             .arg(problem);
    ui->label_net_discovery->setText(text);
    // The dialog grows to the reason, so that neither it nor the list is cut.
    QWidget *tab = ui->net_tab;
    // The height of wrapped text depends on the width it gets, here the tab's width less its
    // margins.
    const int width = tab->width() - tab->layout()->contentsMargins().left() - tab->layout()->contentsMargins().right();
    // Must come before the resize, because sizeHint() takes the new minimum height into account.
    // expandedTo() keeps the dialog from shrinking.
    ui->label_net_discovery->setMinimumHeight(ui->label_net_discovery->heightForWidth(width));
    resize(size().expandedTo(sizeHint()));
    Console::log("MAIN", Console::escape(text));
}

void ConnectDialog::discoverNetRequest()
{
    PXX_net_broadcast_reset_list();
    // The rows and their strings are emptied together; a leftover string would belong to no row.
    ui->list_net->clear();
    m_conn_strings[NET_TAB].clear();
    PXX_send_broadcast_net_message("255.255.255.255", NET_BROADCAST_PORT);
}

void ConnectDialog::checkboxNetStatus(int state)
{
    if (state == Qt::Unchecked) {
        ui->edit_net->setEnabled(false);
        ui->connectButton->setEnabled(false);
        // Has the last word on the button: a row still selected in the list enables it again.
        selectionChanged();
    } else if (state == Qt::Checked) {
        ui->edit_net->setEnabled(true);
        ui->connectButton->setEnabled(true);
    }
}

void ConnectDialog::checkboxPort(int state)
{
    // A ticked box means the default port, so the field is locked and typedNetString() does not
    // read it.
    if (state == Qt::Unchecked) ui->edit_port->setEnabled(true);
    else if (state == Qt::Checked) ui->edit_port->setEnabled(false);
}

QString ConnectDialog::typedNetString()
{
    int port = kDefaultPort;
    if (!ui->checkbox_port->isChecked()) {
        bool ok = false;
        // Read as decimal: "0x50" is refused. So is 70000, which cut to 16 bits would be port
        // 4464.
        port = ui->edit_port->text().toInt(&ok, 10);
        // Only a real port number: a larger one would silently become another port.
        if (!ok || port < 1 || port > 65535) {
            QMessageBox::critical(this, tr("Wrong port"), tr("You have entered wrong port number!"));
            return QString();
        }
    }
    QString address = ui->edit_net->text().trimmed();
    // Blocks the dialog until the lookup ends. If it fails or yields no IPv4 address, the text
    // goes on as typed and netString() decides.
    const QHostInfo info = QHostInfo::fromName(address);
    if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty()) {
        // The transport speaks IPv4.
        QString first;
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                first = a.toString();
                break;
            }
        }
        if (!first.isEmpty()) address = first;
    }
    // An empty result keeps the dialog open: connectRequest() returns without accepting.
    const QString string = netString(address, port);
    if (string.isEmpty())
        QMessageBox::critical(this, tr("Wrong address"), tr("You have entered wrong network address!"));
    return string;
}

void ConnectDialog::connectRequest()
{
    const int tab = ui->tabWidget->currentIndex();
    // The ticked address box wins over a row selected in the list.
    if (tab == NET_TAB && ui->checkbox_net->isChecked()) {
        const QString string = typedNetString();
        if (string.isEmpty()) return;
        m_conn_string = string;
    } else if (QListWidget *list = listOfTab(tab)) {
        // Uses the selected row and not the current one, since a list can have a current row with
        // nothing selected.
        const int row = list->selectedItems().isEmpty() ? -1 : list->row(list->selectedItems().first());
        if (row >= 0 && row < m_conn_strings[tab].size()) {
            m_conn_string = m_conn_strings[tab][row];
        } else if (tab == COM_TAB && !typedSerialPath().isEmpty()) {
            QString why;
            const QString string = serialPathString(typedSerialPath(), &why);
            // Never the previous instrument in place of the typed one.
            if (string.isEmpty()) {
                QMessageBox box(QMessageBox::Critical, tr("Wrong path"), why, QMessageBox::Ok, this);
                // The message quotes the typed path, and QMessageBox would otherwise show text
                // that looks like markup as formatted text.
                box.setTextFormat(Qt::PlainText);
                box.exec();
                return;
            }
            m_conn_string = string;
        }
    }
    accept();
}

void ConnectDialog::keyPressEvent(QKeyEvent *event)
{
    // Up and Down move the selection of the current tab's list even when another control has the
    // focus, provided that control passes the key on.
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
        QDialog::keyPressEvent(event);
        return;
    }
    QListWidget *list = listOfTab(ui->tabWidget->currentIndex());
    if (list && list->currentRow() >= 0 && !list->selectedItems().isEmpty()) {
        const int row = list->currentRow() + (event->key() == Qt::Key_Up ? -1 : 1);
        // Stops at the first and last row instead of wrapping round.
        if (row >= 0 && row < list->count()) list->setCurrentRow(row);
    }
    // Consumed even when nothing moved, so the key has no further effect in a parent.
    event->accept();
}

void ConnectDialog::showEvent(QShowEvent *event)
{
    // Without a seeker, or without Bluetooth on this computer, the whole page is disabled.
    ui->bluetoothTab->setEnabled(m_seeker && m_seeker->isBTAvailable());
    // Serial adaptors come and go between uses.
    m_dir_list->suggest(ui->custom_com->text());
    if (m_seeker) {
        m_seeker->discoverNet();
        m_seeker->setEnabledNetTimer(true);
    }
    // Asked after discoverNet(), so a problem met by that start is included.
    showNetDiscoveryState();
    QDialog::showEvent(event);
}

// However the dialog is left (Connect, Close, Escape or a close event), it is
// hidden: discovery stops then, not only on a close event.
void ConnectDialog::hideEvent(QHideEvent *event)
{
    if (m_seeker) m_seeker->cancelDiscoverBT();
    // Enabled here without waiting for a final report from the cancelled search; otherwise the
    // button could still be disabled at the next showing.
    ui->discoverButton->setEnabled(true);
    if (m_seeker) {
        // The timer stops first, then the search in progress.
        m_seeker->setEnabledNetTimer(false);
        m_seeker->cancelDiscoverNet();
    }
    QDialog::hideEvent(event);
}

void ConnectDialog::readSettings()
{
    ProgramSettings s;
    s.beginGroup(QStringLiteral("ConnectDialog"));
    const QString tab = s.value(QStringLiteral("tab"), QStringLiteral("USB")).toString();
    s.endGroup();
    // The tab is stored by its title, as writeSettings() does, not by its index. A changed title
    // in the form needs the same change here, and an unknown one leaves the form's own tab.
    if (tab == QLatin1String("USB")) ui->tabWidget->setCurrentIndex(USB_TAB);
    else if (tab == QLatin1String("Bluetooth")) ui->tabWidget->setCurrentIndex(BT_TAB);
    else if (tab == QLatin1String("COM") && ui->tabWidget->count() > COM_TAB) ui->tabWidget->setCurrentIndex(COM_TAB);
}

void ConnectDialog::writeSettings()
{
    ProgramSettings s;
    s.beginGroup(QStringLiteral("ConnectDialog"));
    s.setValue(QStringLiteral("tab"), ui->tabWidget->tabText(ui->tabWidget->currentIndex()));
    s.endGroup();
}
