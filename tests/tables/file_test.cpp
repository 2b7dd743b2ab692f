// The engine and the file system: locks, write-through, a full disk, and
// file names whatever their case.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "common/path_text.h"
#include "disk/file_system.h"
#include "support/faulty_disk.h"
#include "support/test_support.h"
#include "tables/catalogue.h"
#include "tables/dbf_format.h"
#include "tables/table.h"
#include "tables/table_helpers.h"

namespace {

using tvi::FieldType;
using tvi::Table;
using tvitest::errorOf;

const std::string kLocked =
    "La tabla ASIGT está en uso por otro programa. Cierre Velmaran (u otro programa que la "
    "tenga abierta) y vuelva a intentarlo.";

using Holder = tvitest::TableHolder;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { tvi::recreateTable(dir.path(), tvi::TableId::ASIGT); }
  tvitest::TempDir dir;
};

TEST_F(FileTest, AnExclusiveOpenFailsWhileAnotherProcessHoldsTheTable) {
  {
    Holder other(dir.path(), "ASIGT", true);
    Table t(dir.path(), "ASIGT", true);
    EXPECT_EQ(errorOf([&] { t.open(); }), kLocked);
    Table shared(dir.path(), "ASIGT", false);
    EXPECT_EQ(errorOf([&] { shared.open(); }), kLocked);
    // Nor may the table be rebuilt under it.
    EXPECT_EQ(errorOf([&] { tvi::recreateTable(dir.path(), tvi::TableId::ASIGT); }), kLocked);
  }
  Table t(dir.path(), "ASIGT", true);
  EXPECT_EQ(errorOf([&] { t.open(); }), "");  // released with the other process
  {
    // Shared opens of other programs keep an exclusive one out, not each other.
    t.close();
    Holder reader(dir.path(), "ASIGT", false);
    Table shared(dir.path(), "ASIGT", false);
    EXPECT_EQ(errorOf([&] { shared.open(); }), "");
    EXPECT_EQ(errorOf([&] { t.open(); }), kLocked);
  }
}

TEST_F(FileTest, AnExclusiveOpenFailsWhileAnotherHandleOfThisProgramHoldsIt) {
  Table first(dir.path(), "ASIGT", true);
  first.open();
  Table second(dir.path(), "ASIGT.DBF", true);
  EXPECT_EQ(errorOf([&] { second.open(); }), kLocked);
  first.close();
  EXPECT_EQ(errorOf([&] { second.open(); }), "");
}

TEST_F(FileTest, AMissingTableIsAMissingFile) {
  Table t(dir.path(), "SOLUC", false);
  try {
    t.open();
    FAIL() << "opened a table that does not exist";
  } catch (const tvi::MissingFile& e) {
    EXPECT_EQ(std::string(e.what()), "No existe la tabla SOLUC (" + (dir / "SOLUC.DBF").string() +
                                         "). Compruebe que la carpeta de las tablas es la de Velmaran y "
                                         "que el horario se importó desde ITACA, y vuelva a intentarlo.");
  }
}

// After every post the file on disk is a whole, valid table holding every
// record posted so far, without the table being closed.
TEST_F(FileTest, EveryPostIsOnDiskAtOnce) {
  Table t(dir.path(), "ASIGT", true);
  t.open();
  const auto onDisk = [&] {
    std::string bytes = tvitest::readFile(dir / "ASIGT.DBF");
    tvi::dbf::Layout layout = tvi::dbf::parseLayout(bytes, "ASIGT", dir / "ASIGT.DBF");
    EXPECT_EQ(bytes.size(), layout.headerLength + layout.count * layout.recordLength + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    return std::make_pair(bytes, layout);
  };
  for (int i = 1; i <= 3; ++i) {
    t.append();
    t.setString("CASIG", "A" + std::to_string(i));
    t.setFloat("HORAS", i);
    t.post();
    EXPECT_EQ(onDisk().second.count, static_cast<unsigned>(i));
  }
  ASSERT_TRUE(t.locate("CASIG", "A2"));
  t.edit();
  t.setString("CPROF", "PROF");
  t.post();
  t.deleteRecord();  // A2, now current
  auto [bytes, layout] = onDisk();
  const std::string second = bytes.substr(layout.headerLength + layout.recordLength, layout.recordLength);
  EXPECT_EQ(second.substr(0, 9), "*A2  PROF");
  EXPECT_TRUE(t.pack());
  EXPECT_EQ(onDisk().second.count, 2u);
}

// A table written at close ends with the very bytes that the same changes
// written through leave, and its file is not touched before then: a table
// dropped without closing leaves the file as it was opened.
TEST_F(FileTest, ATableWrittenAtCloseEndsAsOneWrittenThroughAndTouchesNothingBefore) {
  const std::filesystem::path through = dir / "through", atClose = dir / "at_close";
  for (const auto& folder : {through, atClose}) {
    std::filesystem::create_directory(folder);
    tvi::recreateTable(folder, tvi::TableId::ASIGT);
  }
  Table a(through, "ASIGT", true);
  Table b(atClose, "ASIGT", true, Table::Writes::AtClose);
  std::mt19937 random(11);
  std::string opened;
  auto openBoth = [&] {
    a.open();
    b.open();
    opened = tvitest::readFile(atClose / "ASIGT.DBF");
  };
  openBoth();
  int appended = 0, edited = 0, deleted = 0, packed = 0, closed = 0;
  for (int op = 0; op < 600; ++op) {
    const unsigned kind = random() % 100;
    const std::string key = "K" + std::to_string(random() % 40);
    if (kind < 45) {
      const std::string group = "G" + std::to_string(random() % 7);
      for (Table* t : {&a, &b}) {
        t->append();
        t->setString("CASIG", key);
        t->setString("CGRUP", group);
        t->setFloat("HORAS", op % 5);
        t->post();
      }
      ++appended;
    } else if (kind < 85) {
      const bool found = a.locate("CASIG", key);
      ASSERT_EQ(b.locate("CASIG", key), found);
      if (!found) continue;
      ASSERT_EQ(a.recNo(), b.recNo());
      for (Table* t : {&a, &b}) {
        if (kind % 2) {
          t->deleteRecord();
        } else {
          t->edit();
          t->setString("CPROF", "P" + std::to_string(op));
          t->post();
        }
      }
      ++(kind % 2 ? deleted : edited);
    } else if (kind < 90) {
      ASSERT_TRUE(a.pack());
      ASSERT_TRUE(b.pack());
      ++packed;
    } else if (kind < 93) {
      ASSERT_EQ(tvitest::readFile(atClose / "ASIGT.DBF"), opened) << "operation " << op;
      a.close();
      b.close();
      ASSERT_EQ(tvitest::readFile(atClose / "ASIGT.DBF"), tvitest::readFile(through / "ASIGT.DBF"))
          << "operation " << op;
      ++closed;
      openBoth();
    }
  }
  EXPECT_GT(appended, 100);
  EXPECT_GT(edited, 20);
  EXPECT_GT(deleted, 20);
  EXPECT_GT(packed, 5);
  EXPECT_GT(closed, 5);
  // And a table that ends shorter than it was opened.
  for (Table* t : {&a, &b}) {
    for (t->first(); !t->eof();) t->deleteRecord();
    ASSERT_TRUE(t->pack());
  }
  ASSERT_EQ(tvitest::readFile(atClose / "ASIGT.DBF"), opened);
  a.close();
  b.close();
  EXPECT_EQ(tvitest::readFile(atClose / "ASIGT.DBF"), tvitest::readFile(through / "ASIGT.DBF"));

  // Dropped without closing: the file stays as it was opened.
  opened = tvitest::readFile(atClose / "ASIGT.DBF");
  {
    Table dropped(atClose, "ASIGT", true, Table::Writes::AtClose);
    dropped.open();
    dropped.append();
    dropped.setString("CASIG", "NUEVA");
    dropped.post();
    ASSERT_TRUE(dropped.locate("CASIG", "NUEVA"));
  }
  EXPECT_EQ(tvitest::readFile(atClose / "ASIGT.DBF"), opened);

  // A close that cannot write says so, naming the table.
  tvitest::FaultyDisk disk;
  Table full(atClose, "ASIGT", true, Table::Writes::AtClose);
  full.open();
  full.append();
  full.setString("CASIG", "NUEVA");
  full.post();
  disk.spaceLeft = 0;
  EXPECT_NE(errorOf([&] { full.close(); }).find("No se pudo escribir en la tabla ASIGT"), std::string::npos);
  EXPECT_FALSE(full.isOpen());
}

struct SpaceCase {
  std::uint64_t space;  // bytes the disk takes before it is full, in records
  std::int64_t extra;   // and bytes more
  std::size_t kept;     // records on disk after the failure
};

TEST_F(FileTest, OnAFullDiskTheRecordsPostedBeforeStayAndTheFileStaysValid) {
  std::size_t record = 0;
  {
    Table probe(dir.path(), "ASIGT", true);
    probe.open();
    record = 1;
    for (const auto& f : probe.fields()) record += static_cast<std::size_t>(f.width);
  }
  const std::vector<SpaceCase> cases = {{0, 0, 0}, {0, 5, 0}, {3, 0, 3}, {3, 1, 3}, {3, -1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.space) + " records and " + std::to_string(c.extra) + " bytes");
    tvi::recreateTable(dir.path(), tvi::TableId::ASIGT);
    std::string message;
    {
      tvitest::FaultyDisk disk;  // the disk the table is opened on
      Table t(dir.path(), "ASIGT", true);
      t.open();
      disk.spaceLeft = c.space * record + c.extra;
      for (int i = 0; i < 5 && message.empty(); ++i)
        message = errorOf([&] {
          t.append();
          t.setString("CASIG", "R" + std::to_string(i));
          t.setString("ASIG_ITACA", "àèéíñ");
          t.post();
        });
      t.close();
    }
    EXPECT_EQ(message.rfind("No se pudo escribir en la tabla ASIGT (" + (dir / "ASIGT.DBF").string() +
                                "): no queda espacio en el disco. Puede que el disco esté lleno o "
                                "sea de solo lectura",
                            0),
              0u)
        << message;

    std::string bytes = tvitest::readFile(dir / "ASIGT.DBF");
    EXPECT_EQ(bytes.back(), '\x1A');
    Table again(dir.path(), "ASIGT", true);
    ASSERT_EQ(errorOf([&] { again.open(); }), "");
    EXPECT_EQ(again.recordCount(), c.kept);
    std::size_t i = 0;
    for (again.first(); !again.eof(); again.next(), ++i) {
      EXPECT_EQ(again.asString("CASIG"), "R" + std::to_string(i));
      EXPECT_EQ(again.asString("ASIG_ITACA"), "àèéíñ");
    }
  }
}

TEST_F(FileTest, ACreationOnAFullDiskLeavesNoHalfTable) {
  tvitest::FaultyDisk disk;
  disk.spaceLeft = 100;
  std::string message = errorOf([&] { tvi::recreateTable(dir.path(), tvi::TableId::DIASHORAST); });
  EXPECT_NE(message.find("No se pudo escribir en la tabla DIASHORAST"), std::string::npos) << message;
  EXPECT_NE(message.find("lleno"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "DIASHORAST.DBF"));
}

TEST_F(FileTest, OnAReadOnlyDiskAPackReportsItsFailureAndNothingChanges) {
  tvitest::FaultyDisk disk;  // the disk the table is opened on
  Table t(dir.path(), "ASIGT", true);
  t.open();
  for (int i = 0; i < 3; ++i) {
    t.append();
    t.setString("CASIG", std::to_string(i));
    t.post();
  }
  t.first();
  t.deleteRecord();
  const std::string before = tvitest::readFile(dir / "ASIGT.DBF");
  disk.readOnly = true;
  EXPECT_FALSE(t.pack());
  EXPECT_EQ(t.recordCount(), 2u);  // the deleted record stays out of view
  t.first();
  EXPECT_EQ(t.asString("CASIG"), "1");
  std::string message = errorOf([&] {
    t.edit();
    t.setString("CASIG", "x");
    t.post();
  });
  EXPECT_NE(message.find("No se pudo escribir en la tabla ASIGT"), std::string::npos) << message;
  EXPECT_NE(message.find("el disco es de solo lectura"), std::string::npos) << message;
  EXPECT_NE(errorOf([&] { tvi::recreateTable(dir.path(), tvi::TableId::PROFT); })
                .find("No se pudo crear la tabla PROFT"),
            std::string::npos);
  disk.readOnly = false;
  EXPECT_EQ(tvitest::readFile(dir / "ASIGT.DBF"), before);
  EXPECT_TRUE(t.pack());
  EXPECT_EQ(t.recordCount(), 2u);
}

// The simulated read-only disk keeps its files as a real one does: a
// rebuild neither removes the table nor its index, and says what to do.
TEST_F(FileTest, OnAReadOnlyDiskATableIsNeitherRemovedNorCreatedAnew) {
  tvitest::writeFile(dir / "ASIGT.MDX", "index");
  const std::string table = tvitest::readFile(dir / "ASIGT.DBF");
  std::string message;
  {
    tvitest::FaultyDisk disk;
    disk.readOnly = true;
    message = errorOf([&] { tvi::recreateTable(dir.path(), tvi::TableId::ASIGT); });
  }
  EXPECT_EQ(message, "No se pudo crear la tabla ASIGT (" + (dir / "ASIGT.DBF").string() +
                         "): el disco es de solo lectura. Compruebe que la carpeta existe, que no es "
                         "de solo lectura y que le queda espacio libre, y vuelva a intentarlo.");
  EXPECT_EQ(tvitest::readFile(dir / "ASIGT.DBF"), table);
  EXPECT_EQ(tvitest::readFile(dir / "ASIGT.MDX"), "index");
}

// A table file marked read-only (the attribute on Windows, the permission
// bits elsewhere) is read, and the first write is refused with the table's
// name and what to do; the file stays as it was.
TEST_F(FileTest, AReadOnlyTableIsReadAndAWriteIsRefusedLeavingItAsItWas) {
  const std::filesystem::path file = dir / "ASIGT.DBF";
  {
    Table t(dir.path(), "ASIGT", true);
    t.open();
    t.append();
    t.setString("CASIG", "MAT");
    t.post();
  }
  const std::string before = tvitest::readFile(file);
  std::filesystem::permissions(file, std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
#ifndef _WIN32
  const bool writable = static_cast<bool>(std::ofstream(file, std::ios::binary | std::ios::app));
  if (writable) {
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    GTEST_SKIP() << "this user writes files without write permission (root)";
  }
#endif
  Table t(dir.path(), "ASIGT", true);
  EXPECT_EQ(errorOf([&] { t.open(); }), "");
  EXPECT_EQ(t.recordCount(), 1u);
  EXPECT_EQ(errorOf([&] {
              t.append();
              t.setString("CASIG", "FIS");
              t.post();
            }),
            "No se pudo escribir en la tabla ASIGT (" + tvi::displayPath(file) +
                "): el archivo solo se pudo abrir para lectura. Puede que el disco esté lleno o "
                "sea de solo lectura: libere espacio o compruebe los permisos de la carpeta y "
                "vuelva a intentarlo.");
  t.close();
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(tvitest::readFile(file), before);
}

#ifdef _WIN32
// Another program that holds a table without sharing it for a moment (an
// antivirus scanning a table just written) is waited out, by an open and by
// the rename that replaces the table; one that keeps holding it is reported
// as using it once the wait is over.
TEST_F(FileTest, AMomentsSharingViolationIsWaitedOutALongerOneIsReportedInUse) {
  const std::filesystem::path file = dir / "ASIGT.DBF";
  const auto holdUnshared = [](const std::filesystem::path& f) {
    return CreateFileW(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  const auto forAMoment = [](HANDLE h) {
    return std::thread([h] {
      Sleep(300);
      CloseHandle(h);
    });
  };

  HANDLE scan = holdUnshared(file);
  ASSERT_NE(scan, INVALID_HANDLE_VALUE);
  std::thread scanner = forAMoment(scan);
  Table t(dir.path(), "ASIGT", true);
  EXPECT_EQ(errorOf([&] { t.open(); }), "");
  scanner.join();
  t.close();

  tvitest::writeFile(dir / "NUEVA.DBF", tvitest::readFile(file));
  scan = holdUnshared(dir / "NUEVA.DBF");
  ASSERT_NE(scan, INVALID_HANDLE_VALUE);
  scanner = forAMoment(scan);
  EXPECT_EQ(errorOf([&] { tvi::fileSystem().rename(dir / "NUEVA.DBF", file); }), "");
  scanner.join();
  EXPECT_EQ(tvitest::entryNames(dir.path()), std::vector<std::string>{"ASIGT.DBF"});

  scan = holdUnshared(file);
  ASSERT_NE(scan, INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(errorOf([&] { t.open(); }), kLocked);
  const auto waited = std::chrono::steady_clock::now() - start;
  CloseHandle(scan);
  EXPECT_GE(waited, std::chrono::milliseconds(tvi::kSharingWaitMilliseconds) * 9 / 10);
  EXPECT_LT(waited, std::chrono::milliseconds(tvi::kSharingWaitMilliseconds) * 3);
}
#endif

TEST_F(FileTest, ExistingFilesAreFoundWhateverTheCaseOfTheirName) {
  // Through another name: Windows keeps the case of a name that only
  // changes case.
  std::filesystem::rename(dir / "ASIGT.DBF", dir / "otra.tmp");
  std::filesystem::rename(dir / "otra.tmp", dir / "asigt.dbf");
  Table t(dir.path(), "ASIGT", true);
  EXPECT_EQ(t.file(), dir / "asigt.dbf");
  t.open();
  EXPECT_EQ(t.file(), dir / "asigt.dbf");  // what its messages name
  t.append();
  t.setString("CASIG", "X");
  t.post();
  t.close();
  EXPECT_EQ(tvitest::entryNames(dir.path()), std::vector<std::string>{"asigt.dbf"});
  EXPECT_EQ(tvi::tableFile(dir.path(), tvi::TableId::ASIGT), dir / "asigt.dbf");
  EXPECT_TRUE(tvi::tableExists(dir.path(), tvi::TableId::ASIGT));
  // A table not there is named in upper case.
  EXPECT_EQ(tvi::tableFile(dir.path(), tvi::TableId::SOLUC), dir / "SOLUC.DBF");
  EXPECT_FALSE(tvi::tableExists(dir.path(), tvi::TableId::SOLUC));
}

}  // namespace
