// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/udisks2/udisks_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArrayList>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>

namespace kelvorn {

namespace {

// Talks to udisks2 with blocking D-Bus calls and turns the replies into the plain records and
// outcomes the disk provider works with. A client comes from connect(), as its constructor is
// private; objects() then reads the service's whole object tree in one call, and block_of and
// drive_of flatten each object's interfaces into a record. Calls that act on one block go through
// authorised_call, and answer_of turns their replies into success or a failure with a reason. The
// client keeps no state of its own: each call uses the shared system bus connection.
const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kPartition = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString kLoop = QStringLiteral("org.freedesktop.UDisks2.Loop");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kSwapspace = QStringLiteral("org.freedesktop.UDisks2.Swapspace");

using Interfaces = QMap<QString, QVariantMap>;

QDBusConnection bus() { return QDBusConnection::systemBus(); }

// Byte-string properties ("ay") end with a NUL.
std::string bytes_text(const QVariant& value) {
  QByteArray bytes = value.toByteArray();
  // Takes off one NUL at most; a missing property arrives as an invalid QVariant and gives an
  // empty string.
  if (bytes.endsWith('\0')) bytes.chop(1);
  return bytes.toStdString();
}

std::string path_text(const QVariant& value) { return value.value<QDBusObjectPath>().path().toStdString(); }

UdisksBlock block_of(const QString& path, const Interfaces& interfaces) {
  // On a const QMap, operator[] returns a copy and inserts nothing for a missing key; binding it
  // to a const reference keeps that copy alive until the function ends.
  const QVariantMap& block = interfaces[kBlock];
  UdisksBlock out;
  out.path = path.toStdString();
  out.device = bytes_text(block.value(QStringLiteral("Device")));
  out.size = block.value(QStringLiteral("Size")).toULongLong();
  out.drive = path_text(block.value(QStringLiteral("Drive")));
  if (interfaces.contains(kPartition)) {
    out.is_partition = true;
    out.table = path_text(interfaces[kPartition].value(QStringLiteral("Table")));
  }
  out.is_loop = interfaces.contains(kLoop);
  if (interfaces.contains(kFilesystem)) {
    out.has_filesystem = true;
    QVariant points = interfaces[kFilesystem].value(QStringLiteral("MountPoints"));
    // MountPoints is an array of byte arrays, which QtDBus leaves packed in a QDBusArgument;
    // qdbus_cast unpacks it. A filesystem that is not mounted gives an empty list.
    for (const QByteArray& point : qdbus_cast<QByteArrayList>(points)) {
      QByteArray text = point;
      if (text.endsWith('\0')) text.chop(1);
      out.mount_points.push_back(text.toStdString());
    }
  }
  if (interfaces.contains(kSwapspace)) {
    out.has_swap = true;
    out.swap_active = interfaces[kSwapspace].value(QStringLiteral("Active")).toBool();
  }
  return out;
}

UdisksDrive drive_of(const QString& path, const QVariantMap& drive) {
  UdisksDrive out;
  out.path = path.toStdString();
  out.vendor = drive.value(QStringLiteral("Vendor")).toString().trimmed().toStdString();
  out.model = drive.value(QStringLiteral("Model")).toString().trimmed().toStdString();
  out.serial = drive.value(QStringLiteral("Serial")).toString().trimmed().toStdString();
  out.removable = drive.value(QStringLiteral("Removable")).toBool();
  out.media_removable = drive.value(QStringLiteral("MediaRemovable")).toBool();
  return out;
}

// A method call on a block object that may ask for a password.
QDBusMessage authorised_call(const std::string& object_path, const QString& interface, const QString& method,
                             const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, QString::fromStdString(object_path), interface, method);
  call.setArguments(arguments);
  // Without this flag polkit refuses at once where it would need to ask for a password.
  call.setInteractiveAuthorizationAllowed(true);
  // Blocks the calling thread for up to 5 * 60 * 1000 ms, five minutes; QtDBus's default of about
  // 25 seconds could run out while someone types.
  return bus().call(call, QDBus::Block, kAuthorisedCallTimeoutMs);
}

// An empty Outcome is success. Any other reply type is a failure, including the error QtDBus makes
// itself when a call times out.
Outcome answer_of(const QDBusMessage& reply) {
  if (reply.type() == QDBusMessage::ReplyMessage) return {};
  return system_failure(udisks_error_text(reply.errorName().toStdString(), reply.errorMessage().toStdString()));
}

}  // namespace

std::string udisks_error_text(const std::string& error_name, const std::string& message) {
  const std::string refused = "org.freedesktop.UDisks2.Error.NotAuthorized";
  // Compares only the start of the name, so NotAuthorizedCanObtain and NotAuthorizedDismissed
  // count as refusals too.
  if (error_name.compare(0, refused.size(), refused) == 0) {
    return "not authorized" + (message.empty() ? std::string() : " (" + message + ")");
  }
  if (!message.empty()) return message;
  return error_name.empty() ? "no answer from the udisks2 service" : error_name;
}

Result<std::unique_ptr<UdisksClient>> UdisksClient::connect() {
  if (!bus().isConnected()) return system_failure("no system bus");
  QDBusConnectionInterface* names = bus().interface();
  // A service that is installed but idle is enough: the bus starts it when the first call reaches
  // it.
  if (!names->isServiceRegistered(kService).value() && !names->activatableServiceNames().value().contains(kService)) {
    return system_failure("the udisks2 service is not running");
  }
  return std::unique_ptr<UdisksClient>(new UdisksClient());
}

Result<UdisksObjects> UdisksClient::objects() {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                     QStringLiteral("GetManagedObjects"));
  // Listing needs no password, so this is a plain call with the default timeout.
  QDBusMessage reply = bus().call(call);
  KELVORN_TRY(answer_of(reply));
  if (reply.arguments().isEmpty()) return system_failure({});
  const QDBusArgument map = reply.arguments().at(0).value<QDBusArgument>();
  UdisksObjects out;
  map.beginMap();
  while (!map.atEnd()) {
    QDBusObjectPath path;
    Interfaces interfaces;
    map.beginMapEntry();
    // QDBusArgument is read as a stream: the key must come before the value, inside the begin and
    // end calls that match the reply's nesting. Objects with neither a Block nor a Drive interface
    // are then dropped.
    map >> path >> interfaces;
    map.endMapEntry();
    if (interfaces.contains(kBlock)) out.blocks.push_back(block_of(path.path(), interfaces));
    if (interfaces.contains(kDrive)) out.drives.push_back(drive_of(path.path(), interfaces[kDrive]));
  }
  map.endMap();
  return out;
}

Result<int> UdisksClient::open_device(const std::string& block_path, const std::string& mode, bool exclusive) {
  QVariantMap options;
  // The mode travels separately as text, so this holds only the extra flag. On a block device
  // O_EXCL makes the open fail while a mount or another exclusive holder has it.
  if (exclusive) options.insert(QStringLiteral("flags"), QVariant::fromValue(static_cast<int>(O_EXCL)));
  QDBusMessage reply = authorised_call(block_path, kBlock, QStringLiteral("OpenDevice"),
                                       {QString::fromStdString(mode), options});
  KELVORN_TRY(answer_of(reply));
  // value(0) tolerates a reply without arguments: it yields an invalid descriptor, which ends in
  // the failure below.
  auto handle = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
  // The reply's descriptor closes with it: keep a copy of our own.
  const int fd = handle.isValid() ? fcntl(handle.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
  if (fd < 0) return system_failure("the udisks2 service returned no file descriptor");
  return fd;
}

Outcome UdisksClient::unmount(const std::string& block_path) {
  // The empty options leave out "force", so a filesystem still in use makes the call fail.
  return answer_of(authorised_call(block_path, kFilesystem, QStringLiteral("Unmount"), {QVariantMap()}));
}

Outcome UdisksClient::stop_swap(const std::string& block_path) {
  return answer_of(authorised_call(block_path, kSwapspace, QStringLiteral("Stop"), {QVariantMap()}));
}

// Close any exclusive descriptor from open_device first: the kernel does not re-read the table
// while another holder has the disk.
Outcome UdisksClient::rescan(const std::string& block_path) {
  return answer_of(authorised_call(block_path, kBlock, QStringLiteral("Rescan"), {QVariantMap()}));
}

}  // namespace kelvorn
