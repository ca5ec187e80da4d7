// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/written_fields.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace kelvorn::test {
namespace {

// Renders on-disk records as text, one "name=value" line per field. Each public function makes a
// FieldLines, feeds it the fields through the KELVORN_ macros in a fixed order, and returns the
// collected text. The macro picked for a field decides its form: decimal, hex, raw bytes or quoted
// characters. Partition entries are the exception to one line per field, as entry_fields folds the
// lines of an entry into a single one.
class FieldLines {
 public:
  explicit FieldLines(std::string prefix = {}) : prefix_(std::move(prefix)) {}

  // Taking the value as 64 bits also makes one-byte fields print as numbers: a std::uint8_t of 65
  // sent straight to the stream would come out as the letter A.
  void number(const char* name, std::uint64_t value) { out_ << prefix_ << name << '=' << value << '\n'; }
  void hex(const char* name, std::uint64_t value) {
    // Room for the longest result: "0x", 16 digits and the closing NUL take 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    out_ << prefix_ << name << '=' << text << '\n';
  }
  // Two lower-case digits per byte in stored order, with no separators, so the bytes EB 58 90
  // print as eb5890.
  void bytes(const char* name, const std::uint8_t* data, std::size_t size) {
    out_ << prefix_ << name << '=';
    for (std::size_t i = 0; i < size; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", data[i]);
      out_ << pair;
    }
    out_ << '\n';
  }
  // Printable characters as they are, anything else as \xNN; the NULs that
  // pad the field at its end are left out.
  void chars(const char* name, const char* data, std::size_t size) {
    while (size > 0 && data[size - 1] == '\0') --size;
    out_ << prefix_ << name << "=\"";
    for (std::size_t i = 0; i < size; ++i) {
      // Made unsigned first: as a signed char, a byte such as 0xE9 would be negative and be
      // sign-extended when formatted.
      const auto c = static_cast<unsigned char>(data[i]);
      // Quotes and backslashes are escaped as well, so a quote inside the value cannot be taken
      // for its end, nor a stored backslash for an escape. A newline becomes \x0A and the field
      // stays on one line.
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
        out_ << data[i];
      } else {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out_ << escaped;
      }
    }
    out_ << "\"\n";
  }
  std::string str() const { return out_.str(); }

 private:
  std::string prefix_;
  std::ostringstream out_;
};

// These macros expect a local FieldLines named lines where they are used. #field turns the
// member's name into the printed name, so renaming a member changes the text.
#define KELVORN_NUMBER(record, field) lines.number(#field, record.field)
#define KELVORN_HEX(record, field) lines.hex(#field, record.field)
// sizeof gives the field's length only because the member is an array; a pointer member would
// yield the size of the pointer. The same holds for KELVORN_CHARS.
#define KELVORN_BYTES(record, field) lines.bytes(#field, record.field, sizeof record.field)
#define KELVORN_CHARS(record, field) lines.chars(#field, record.field, sizeof record.field)

// One line per entry: "partition[0]: boot_indicator=0x0 ... sector_count=256977".
std::string entry_fields(const MbrPartitionEntry& entry, int index) {
  FieldLines lines;
  KELVORN_HEX(entry, boot_indicator);
  KELVORN_BYTES(entry, start_chs);
  KELVORN_HEX(entry, partition_type);
  KELVORN_BYTES(entry, end_chs);
  KELVORN_NUMBER(entry, start_lba);
  KELVORN_NUMBER(entry, sector_count);
  std::string line = lines.str();
  // Drops the last newline before the others become spaces, so the line does not end in a stray
  // space.
  line.pop_back();
  std::replace(line.begin(), line.end(), '\n', ' ');
  return "partition[" + std::to_string(index) + "]: " + line + "\n";
}

}  // namespace

std::string mbr_fields(const MasterBootRecord& mbr) {
  FieldLines lines;
  KELVORN_HEX(mbr, disk_signature);
  KELVORN_HEX(mbr, boot_signature);
  std::string text = lines.str();
  // All four entries are printed, empty ones included, so a golden text also shows an entry that
  // should have stayed empty.
  for (int i = 0; i < 4; ++i) text += entry_fields(mbr.partition[i], i);
  return text;
}

// The lines come out in the order of the calls, so moving, adding or removing one changes the text
// that a golden comparison sees.
std::string fat32_boot_fields(const FatBootSector& boot) {
  FieldLines lines;
  KELVORN_BYTES(boot, BS_jmpBoot);
  KELVORN_CHARS(boot, BS_OEMName);
  KELVORN_NUMBER(boot, BPB_BytsPerSec);
  KELVORN_NUMBER(boot, BPB_SecPerClus);
  KELVORN_NUMBER(boot, BPB_RsvdSecCnt);
  KELVORN_NUMBER(boot, BPB_NumFATs);
  KELVORN_NUMBER(boot, BPB_RootEntCnt);
  KELVORN_NUMBER(boot, BPB_TotSec16);
  KELVORN_HEX(boot, BPB_Media);
  KELVORN_NUMBER(boot, BPB_FATSz16);
  KELVORN_NUMBER(boot, BPB_SecPerTrk);
  KELVORN_NUMBER(boot, BPB_NumHeads);
  KELVORN_NUMBER(boot, BPB_HiddSec);
  KELVORN_NUMBER(boot, BPB_TotSec32);
  KELVORN_NUMBER(boot, BPB_FATSz32);
  KELVORN_HEX(boot, BPB_ExtFlags);
  KELVORN_HEX(boot, BPB_FSVer);
  KELVORN_NUMBER(boot, BPB_RootClus);
  KELVORN_NUMBER(boot, BPB_FSInfo);
  KELVORN_NUMBER(boot, BPB_BkBootSec);
  KELVORN_HEX(boot, BS_DrvNum);
  KELVORN_HEX(boot, BS_BootSig);
  KELVORN_HEX(boot, BS_VolID);
  // Only trailing NULs are cut. Spaces that pad a label are part of the stored bytes and show up
  // inside the quotes.
  KELVORN_CHARS(boot, BS_VolLab);
  KELVORN_CHARS(boot, BS_FilSysType);
  KELVORN_HEX(boot, Signature_word);
  return lines.str();
}

std::string fat32_fsinfo_fields(const FatFsInfo& info) {
  FieldLines lines;
  KELVORN_HEX(info, FSI_LeadSig);
  KELVORN_HEX(info, FSI_StrucSig);
  KELVORN_NUMBER(info, FSI_Free_Count);
  KELVORN_NUMBER(info, FSI_Nxt_Free);
  KELVORN_HEX(info, FSI_TrailSig);
  return lines.str();
}

// A superblock field shows up in the text only if it has a line here, so a change to a field not
// listed goes unseen by a comparison of this text.
std::string ext2_superblock_fields(const Ext2SuperBlock& super) {
  FieldLines lines;
  KELVORN_NUMBER(super, s_inodes_count);
  KELVORN_NUMBER(super, s_blocks_count);
  KELVORN_NUMBER(super, s_r_blocks_count);
  KELVORN_NUMBER(super, s_free_blocks_count);
  KELVORN_NUMBER(super, s_free_inodes_count);
  KELVORN_NUMBER(super, s_first_data_block);
  KELVORN_NUMBER(super, s_log_block_size);
  KELVORN_NUMBER(super, s_log_frag_size);
  KELVORN_NUMBER(super, s_blocks_per_group);
  KELVORN_NUMBER(super, s_frags_per_group);
  KELVORN_NUMBER(super, s_inodes_per_group);
  KELVORN_NUMBER(super, s_mtime);
  KELVORN_NUMBER(super, s_wtime);
  KELVORN_NUMBER(super, s_mnt_count);
  KELVORN_NUMBER(super, s_max_mnt_count);
  KELVORN_HEX(super, s_magic);
  KELVORN_NUMBER(super, s_state);
  KELVORN_NUMBER(super, s_errors);
  KELVORN_NUMBER(super, s_minor_rev_level);
  KELVORN_NUMBER(super, s_lastcheck);
  KELVORN_NUMBER(super, s_checkinterval);
  KELVORN_NUMBER(super, s_creator_os);
  KELVORN_NUMBER(super, s_rev_level);
  KELVORN_NUMBER(super, s_def_resuid);
  KELVORN_NUMBER(super, s_def_resgid);
  KELVORN_NUMBER(super, s_first_ino);
  KELVORN_NUMBER(super, s_inode_size);
  KELVORN_NUMBER(super, s_block_group_nr);
  KELVORN_HEX(super, s_feature_compat);
  KELVORN_HEX(super, s_feature_incompat);
  KELVORN_HEX(super, s_feature_ro_compat);
  KELVORN_BYTES(super, s_uuid);
  KELVORN_CHARS(super, s_volume_name);
  KELVORN_CHARS(super, s_last_mounted);
  KELVORN_NUMBER(super, s_algorithm_usage_bitmap);
  KELVORN_NUMBER(super, s_prealloc_blocks);
  KELVORN_NUMBER(super, s_prealloc_dir_blocks);
  KELVORN_BYTES(super, s_journal_uuid);
  KELVORN_NUMBER(super, s_journal_inum);
  KELVORN_NUMBER(super, s_journal_dev);
  KELVORN_NUMBER(super, s_last_orphan);
  // Written without the macro, which would print the index as the letter i in each name; building
  // the name gives s_hash_seed[0] to s_hash_seed[3]. The temporary string lives until the call
  // returns, so its c_str() stays valid.
  for (int i = 0; i < 4; ++i) lines.hex(("s_hash_seed[" + std::to_string(i) + "]").c_str(), super.s_hash_seed[i]);
  KELVORN_NUMBER(super, s_def_hash_version);
  KELVORN_HEX(super, s_default_mount_opts);
  KELVORN_NUMBER(super, s_first_meta_bg);
  return lines.str();
}

// Describes a single group descriptor and prints no index, so a caller that joins several has to
// tell them apart itself.
std::string ext2_group_fields(const Ext2GroupDesc& group) {
  FieldLines lines;
  KELVORN_NUMBER(group, bg_block_bitmap);
  KELVORN_NUMBER(group, bg_inode_bitmap);
  KELVORN_NUMBER(group, bg_inode_table);
  KELVORN_NUMBER(group, bg_free_blocks_count);
  KELVORN_NUMBER(group, bg_free_inodes_count);
  KELVORN_NUMBER(group, bg_used_dirs_count);
  return lines.str();
}

}  // namespace kelvorn::test
