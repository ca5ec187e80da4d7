// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program in the system's language (run with LANG=de_DE.UTF-8 and
// with LANG=C): the translations are installed as main() installs them, the
// dialogs are walked (the main window, About, "Show All", the settings in plan
// and size mode with their refusals, the warning, a run to its end, the
// capacity check), and every text shown is recorded. The same walk without
// translations gives the English texts. In German no text may be left as it
// was in English unless it holds no English word (numbers, sizes, names of file
// systems, labels); the test names every text it finds untranslated.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/about_dlg.h"
#include "app/layout_picture_widget.h"
#include "app/main_dlg.h"
#include "app/settings_dlg.h"
#include "app/translations.h"
#include "base/seams.h"
#include "res/resource.h"
#include "settings/settings_store.h"
#include "tests/app/app_test_support.h"
#include "tests/support/content_digest.h"
#include "tests/support/system_tools.h"
#include "ui/main_presenter.h"

namespace kelvorn::test {
namespace {

struct Shown {
  std::string where;
  std::string text;
};

struct Walk {
  std::vector<Shown> shown;
  std::string formatted;  // the digest of the disk the walk formatted
};

// The texts a dialog shows now: its title, and each visible caption, button
// and list entry. With KELVORN_LANGUAGE_PICTURES naming a folder, a picture of
// the dialog goes there too, for a look at the texts' room.
void record_dialog(const std::string& where, QWidget& dialog, std::vector<Shown>& out) {
  if (const char* pictures = std::getenv("KELVORN_LANGUAGE_PICTURES"); pictures && *pictures) {
    const QString name = QString::fromStdString(where).replace(QRegularExpression(QStringLiteral("[^a-z]+")), "-");
    dialog.grab().save(QStringLiteral("%1/%2-%3.png").arg(pictures, QLocale().name(), name), "PNG");
  }
  out.push_back({where + ": title", dialog.windowTitle().toStdString()});
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&dialog)) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w)) text = combo->currentText();
    if (!text.isEmpty()) out.push_back({where + ": " + w->metaObject()->className(), text.toStdString()});
    // The layout picture: the lines painted in its blocks, and their tips.
    if (auto* picture = qobject_cast<LayoutPictureWidget*>(w)) {
      for (const PictureBlock& block : picture->drawing().blocks) {
        for (const std::string& line : block.lines) out.push_back({where + ": picture", shown(line).toStdString()});
        out.push_back({where + ": picture's tip", shown(block.description).toStdString()});
      }
    }
  }
}

void record_boxes(const std::string& where, BoxRecorder& boxes, std::vector<Shown>& out) {
  for (const BoxRecorder::Box& box : boxes.boxes()) {
    out.push_back({where + ": box", box.request.text});
    if (!box.request.extra_button.empty()) out.push_back({where + ": box button", box.request.extra_button});
  }
  boxes.clear();
}

void click(QWidget* w) { QTest::mouseClick(qobject_cast<QAbstractButton*>(w), Qt::LeftButton); }

// Every dialog and message of a run on a new 1 GiB image disk in `folder`
// (made anew, so that every walk shows the same paths), on a fixed clock.
Walk walk_the_dialogs(const std::string& folder) {
  std::vector<Shown> shown;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string image = folder + "/disk1.img";
  std::filesystem::resize_file((std::ofstream(image), image), 1ull << 30);
  FileSettingsStore store(folder + "/kelvorn.ini");
  BoxRecorder boxes;
  CMainDlg dlg(store, DiskSource::images(folder), nullptr, nullptr, boxes.handler());
  dlg.use_seams(read_run_context([](const char* name) {
                  return std::string(name) == "SOURCE_DATE_EPOCH" ? "1700000000" : nullptr;
                }).seams);
  show_active(dlg);
  record_dialog("main window", dlg, shown);
  for (const char* entry : {kRefreshEntry, kCheckCapacityEntry})
    shown.push_back({"disk list menu", kelvorn::shown(entry).toStdString()});
  {
    CAboutDlg about(&dlg);
    record_dialog("about box", about, shown);
  }
  boxes.answers = {BoxAnswer::No};
  click(dlg.control(res::IDC_SHOW_ALL));
  record_boxes("show all", boxes, shown);

  with_modal<CSettingsDlg>(
      [&](CSettingsDlg& s) {
        record_dialog("settings", s, shown);
        s.control_as<QLineEdit>(res::kRowIds[0].label)->setText("ABCDEFGHIJKL");  // too long for FAT32
        click(s.control(res::IDC_OK_BUTTON));
        record_boxes("settings, a long label", boxes, shown);
        s.control_as<QLineEdit>(res::kRowIds[0].label)->setText("DATA");
        click(s.control(res::IDC_DIFFERENT_SIZES));
        click(s.control(res::IDC_OK_BUTTON));
      },
      [&] { click(dlg.control(res::IDC_SETTINGS)); });
  // Sizes that do not add up, then sizes that do, the warning and the run.
  with_modal<CSettingsDlg>(
      [&](CSettingsDlg& s) {
        record_dialog("sizes", s, shown);
        show_active(s);
        type_and_tab(s.control(res::kRowIds[0].size), "999");
        record_dialog("sizes, too much", s, shown);
        click(s.control(res::IDC_OK_BUTTON));
        record_boxes("sizes, too much", boxes, shown);
        type_and_tab(s.control(res::kRowIds[0].size), "40");
        click(s.control(res::IDC_OK_BUTTON));
      },
      [&] { click(dlg.control(res::IDC_FORMAT)); });
  record_boxes("format", boxes, shown);
  const std::string formatted = content_digest(image);
  record_dialog("main window after the run", dlg, shown);
  dlg.OnCheckCapacity();
  record_boxes("capacity check", boxes, shown);

  // "Show All" granted: the disk that is not removable, and its own warning.
  const std::string fixed = folder + "/disk2.fixed.img";
  std::filesystem::resize_file((std::ofstream(fixed), fixed), 1ull << 30);
  boxes.answers = {BoxAnswer::Yes, BoxAnswer::No};
  click(dlg.control(res::IDC_SHOW_ALL));
  dlg.disk_list->setCurrentIndex(1);
  record_dialog("all disks", dlg, shown);
  with_modal<CSettingsDlg>([&](CSettingsDlg& s) { click(s.control(res::IDC_OK_BUTTON)); },
                           [&] { click(dlg.control(res::IDC_FORMAT)); });
  record_boxes("a fixed disk", boxes, shown);

  // Texts too brief to catch from the window: the status line and the
  // progress bar of a run, the folder picker's title, and a run that is
  // stopped or loses its stick.
  for (const char* text : {"Writing Partition Table ...", "Formatting Partition 1 FAT32 (DATA) ...", "Remount Drive ...",
                           "Waiting for Disk 1 ...", "Checking the capacity of Disk 1 ...", "Partition 1 of 4",
                           "Files for Partition 1", "12.00 MB of 1.00 GB, 4.00 MB/s, 3 s left",
                           "Stopping at the next safe point ...",
                           "Format cancelled: nothing was written, Disk 1 is as it was.",
                           "Format cancelled. Partitions 1\u20132 are formatted, 3\u20134 are not: format the stick again.",
                           "Partition 2 FAT32 (DATA) could not be written: the stick is now half-written.\n"
                           "Check the stick (plug it in again, or into another port), then format it again.\n"
                           "write error"})
    shown.push_back({"on the way", kelvorn::shown(text).toStdString()});
  // Qt's own buttons.
  QMessageBox question(QMessageBox::Question, "Kelvorn", "", QMessageBox::Yes | QMessageBox::No);
  for (QAbstractButton* button : question.buttons()) shown.push_back({"a question's button", button->text().toStdString()});
  return {shown, formatted};
}

// The words of a text that are English and not German too: names (labels in
// capitals, numbers, paths) and the words both languages share left out.
std::set<QString> english_words(const QString& text) {
  static const std::set<QString> kSameInGerman = {"Kelvorn", "Version", "Partition", "Linux", "Stick", "Sticks",
                                                  "in", "Name", "Standard", "OK", "MB", "GB", "KB", "TiB", "KiB", "s", "min", "h",
                                                  "ext2", "exFAT"};
  const QString shown = QString(text).remove(QLatin1Char('&')).remove(QRegularExpression(QStringLiteral("/\\S+")));
  std::set<QString> words;
  for (const QString& word : shown.split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}]+")), Qt::SkipEmptyParts)) {
    const bool name = word.toUpper() == word || word.contains(QRegularExpression(QStringLiteral("[0-9]")));
    if (!name && !kSameInGerman.contains(word)) words.insert(word);
  }
  return words;
}

class LanguageWalk : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }
};

TEST_F(LanguageWalk, EveryTextInTheSystemsLanguage) {
  TempDir dir("walk");
  const std::string folder = dir.path() + "/disks";
  const Walk english_walk = walk_the_dialogs(folder);
  const std::vector<Shown>& english = english_walk.shown;
  const QLocale system = QLocale::system();
  const bool installed = install_translations(*QCoreApplication::instance(), system, KELVORN_TRANSLATIONS_DIR);
  const Walk walk = walk_the_dialogs(folder);
  const std::vector<Shown>& walked = walk.shown;
  // What is written onto the disk (labels, the boot sector's message, the
  // file systems' own names) is the same in every language.
  EXPECT_EQ(walk.formatted, english_walk.formatted);
  ASSERT_EQ(walked.size(), english.size());
  if (system.language() != QLocale::German) {
    // LANG=C: nothing is installed and every text is as it always was.
    EXPECT_FALSE(installed) << system.name().toStdString();
    for (std::size_t k = 0; k < english.size(); ++k) EXPECT_EQ(walked[k].text, english[k].text) << walked[k].where;
    return;
  }
  ASSERT_TRUE(installed) << "no German translations in " << KELVORN_TRANSLATIONS_DIR;
  // A German line that still has English words of the English text: a text
  // left in English, or one translated only in part.
  std::string untranslated;
  for (std::size_t k = 0; k < english.size(); ++k) {
    const std::set<QString> in_english = english_words(QString::fromStdString(english[k].text));
    for (const QString& line : QString::fromStdString(walked[k].text).split('\n')) {
      QStringList left;
      for (const QString& word : english_words(line))
        if (in_english.count(word)) left << word;
      if (!left.isEmpty())
        untranslated += "\n  " + walked[k].where + ": \"" + line.toStdString() + "\" (" + left.join(' ').toStdString() + ")";
    }
  }
  EXPECT_TRUE(untranslated.empty()) << "texts left in English:" << untranslated;
  // The run went through: its end is told in German.
  bool formatted = false;
  for (const Shown& s : walked) formatted |= s.text.rfind("USB-Stick erfolgreich formatiert", 0) == 0;
  EXPECT_TRUE(formatted);
}

}  // namespace
}  // namespace kelvorn::test
