#include "app/main_dlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/message_box.h"
#include "app/settings_dlg.h"
#include "job/disk_list.h"
#include "platform/disk_namespace.h"
#include "res/resource.h"

namespace kelvorn {

CMainDlg::CMainDlg(SettingsStore& store, QWidget* parent)
    : TemplateDialog(res::IDD_MAIN, parent), icon(program_icon()), store_(store) {
  disk_list = control_as<QComboBox>(res::IDC_DISK_LIST);
  plan = load_plan(store_);
  connect(control_as<QPushButton>(res::IDC_SHOW_ALL), &QPushButton::clicked, this, [this] { OnShowAll(); });
  connect(control_as<QPushButton>(res::IDC_FORMAT), &QPushButton::clicked, this, [this] { OnFormat(); });
  connect(control_as<QPushButton>(res::IDC_SETTINGS), &QPushButton::clicked, this, [this] { OnSettings(); });
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::OnInitDialog() {
  setWindowIcon(icon);
  fill_disk_list(false);
  disk_list->setFocus();
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The desktop gives a program no window menu of its own to extend; the
  // About entry lives in the window's context menu instead.
  const QString about = QString::fromStdString(res::load_string(res::IDS_ABOUTBOX));
  if (about.isEmpty()) return;
  QMenu menu(this);
  menu.addAction(about, this, [this] { OnSysCommand(res::IDM_ABOUTBOX); });
  menu.exec(event->globalPos());
}

void CMainDlg::OnSysCommand(int id) {
  if ((id & 0xFFF0) == res::IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.exec();
  }
}

void CMainDlg::reject() {
  // "Exit", Escape and the close box end the program, but never in the middle
  // of a format run: the window is disabled then, and the disk half written.
  if (job_running_) return;
  TemplateDialog::reject();
}

void CMainDlg::fill_disk_list(bool all) {
  WaitCursor wait;
  disk_list->clear();
  int chosen = -1;
  listed_devices_.clear();
  for (const DiskListEntry& entry : list_disks(all, &chosen)) {
    disk_list->addItem(QString::fromStdString(entry.text), entry.drive_number);
    listed_devices_.push_back(entry.kernel_name);
  }
  disk_list->setCurrentIndex(chosen);
}

void CMainDlg::OnShowAll() {
  if (!ask_yes_no(this, "Only removable disks are shown in the list.\r\n\r\nDo you really want to list all disks ?"))
    return;
  fill_disk_list(true);
  show_all_ = true;
  show_item(res::IDC_SHOW_ALL, false);
}

void CMainDlg::OnSettings() {
  CSettingsDlg dlg(1, this);
  dlg.m_nCount = plan.count;
  dlg.m_bDifferentSizes = plan.different_sizes ? 1 : 0;
  for (int r = 0; r < kMaxPartitions; ++r) {
    dlg.m_nType[r] = plan.types[r];
    dlg.m_strLabel[r] = QString::fromStdString(plan.labels[r]);
  }
  if (dlg.exec() != QDialog::Accepted) return;
  PartitionPlan edited = plan;
  edited.count = dlg.m_nCount;
  edited.different_sizes = dlg.m_bDifferentSizes == 1;
  for (int r = 0; r < kMaxPartitions; ++r) {
    edited.types[r] = dlg.m_nType[r];
    edited.labels[r] = dlg.m_strLabel[r].toStdString();
  }
  // A plan the store did not take is not taken either: the old one stays.
  std::string failure;
  if (store_plan(store_, edited, &failure)) {
    plan = edited;
  } else {
    show_ok_box(this, failure);
  }
}

void CMainDlg::OnFormat() {
  if (job_running_) return;
  int index = disk_list->currentIndex();
  job_running_ = true;
  if (index < 0) {
    run_format_job(*this, plan, std::nullopt, job);
  } else {
    // The run formats the disk the user picked from the list, even when disks
    // were plugged in or pulled since the list was made and the number now
    // names another one (then the disk is gone: "can't open device").
    const int selection = disk_list->currentData().toInt();
    const std::string& device = listed_devices_[static_cast<std::size_t>(index)];
    run_format_job(*this, plan, device.empty() ? drive_target(selection) : pinned_target(selection, device), job);
  }
  job_running_ = false;
}

// --- the window the format job works through ---

void CMainDlg::on_gui_thread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  // From the worker: the call waits until the GUI thread has run it, so texts
  // and boxes appear in the order the worker made them, and a message box holds
  // the worker until it is closed.
  QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void CMainDlg::begin_wait_cursor() {
  on_gui_thread([] { kelvorn::begin_wait_cursor(); });
}

void CMainDlg::end_wait_cursor() {
  on_gui_thread([] { kelvorn::end_wait_cursor(); });
}

void CMainDlg::show_message(const std::string& text, MessageIcon box_icon) {
  on_gui_thread([&] { show_ok_box(this, text, box_icon); });
}

void CMainDlg::set_status(const std::string& text) {
  on_gui_thread([&] { set_item_text(res::IDC_STATUS, QString::fromStdString(text)); });
}

bool CMainDlg::ask_question(const std::string& text) {
  bool yes = false;
  on_gui_thread([&] { yes = ask_yes_no(this, text); });
  return yes;
}

bool CMainDlg::edit_sizes(SizesRequest& request) {
  bool ok = false;
  on_gui_thread([&] {
    CSettingsDlg dlg(0, this);
    dlg.m_nCount = request.count;
    dlg.m_nBytesPerCylinder = request.bytes_per_cylinder;
    for (int r = 0; r < kMaxPartitions; ++r) {
      dlg.m_nType[r] = request.types[r];
      dlg.m_strLabel[r] = QString::fromStdString(request.labels[r]);
      dlg.m_nSize[r] = request.sizes[r];
    }
    if (dlg.exec() != QDialog::Accepted) return;
    for (int r = 0; r < kMaxPartitions; ++r) {
      request.sizes[r] = dlg.m_nSize[r];
      request.types[r] = dlg.m_nType[r];
      request.labels[r] = dlg.m_strLabel[r].toStdString();
    }
    ok = true;
  });
  return ok;
}

void CMainDlg::enable_window(bool enabled) {
  on_gui_thread([&] { setEnabled(enabled); });
}

void CMainDlg::wait_for_worker(const std::atomic<std::int32_t>& worker_result) {
  // The worker's texts and boxes arrive as queued calls: serve events until it
  // has set its result, looking at the result every few milliseconds.
  if (worker_result.load() != 0) return;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (worker_result.load() != 0) loop.quit();
  });
  poll.start();
  loop.exec();
}

}  // namespace kelvorn
