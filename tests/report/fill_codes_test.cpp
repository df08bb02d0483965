/*
 * Tests the drawing of individual apartment codes and how they are filled into the key database
 * and the shown grid. DrawIndividualCode takes values from a RandomDraw until one passes its
 * rules. FillIndividualCodes applies it to each apartment of a type that has codes and writes both
 * CodeTable and the grid cell. For types without codes it returns false.
 */
#include "report/fill_codes.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "document/document.h"
#include "keydb/encodings.h"

namespace kesta {
namespace {

// Returns the given values in order. The shared_ptr lets every copy of the lambda pop the same
// queue. Each case must list enough values, since front() on an empty deque is undefined.
RandomDraw Scripted(std::deque<std::uint32_t> values) {
  auto queue = std::make_shared<std::deque<std::uint32_t>>(std::move(values));
  return [queue] {
    const std::uint32_t v = queue->front();
    queue->pop_front();
    return v;
  };
}

TEST(IndividualCode, AcceptanceRules) {
  struct Case {
    std::deque<std::uint32_t> draws;
    std::uint16_t code;
  };
  // Worked case: 0, 10 and 9990 end in 0 and are drawn again, and 7 then moves up to 6007. The
  // four decimal digits are stored as hexadecimal digits, so 1234 becomes 0x1234. 20000 is 0
  // modulo 10000 and is drawn again.
  const Case cases[] = {
      {{1234}, 0x1234},
      {{12345}, 0x2345},           // taken modulo 10000
      {{0, 10, 9990, 7}, 0x6007},  // a last digit 0 is drawn again; 1..999 move up by 6000
      {{999}, 0x6999},
      {{1001}, 0x1001},
      {{20000, 9999}, 0x9999},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawIndividualCode(Scripted(c.draws)), c.code) << CodeText(c.code);
}

Document Shown(IntercomType type) {
  Document doc;
  doc.selection.type = type;
  NewDocument(doc);
  return doc;
}

TEST(FillCodes, EveryApartmentGetsAValidCodeShownInItsCell) {
  struct Case {
    IntercomType type;
    int apartments;
    GridModel FormModel::*grid;
  };
  for (const Case c :
       {Case{IntercomType::Fim72, 100, &FormModel::SGrid1}, Case{IntercomType::Fim71, 100, &FormModel::SGrid1},
        Case{IntercomType::Fim86, 200, &FormModel::SGrid4}, Case{IntercomType::S20, 200, &FormModel::SGrid6},
        Case{IntercomType::Fim72M, 200, &FormModel::SGrid9}}) {
    SCOPED_TRACE(IndexOf(c.type));
    Document doc = Shown(c.type);
    // Every slot is pre-filled with 0x4321 so the check can show that only the first c.apartments
    // entries are rewritten.
    doc.db.CodeTable.fill(0x4321);
    ASSERT_TRUE(FillIndividualCodes(doc.db, doc.form, c.type, MakeRandomDraw(99)));
    std::set<std::uint16_t> distinct;
    for (int a = 0; a < 200; ++a) {
      const std::uint16_t code = doc.db.CodeTable[static_cast<std::size_t>(a)];
      if (a >= c.apartments) {
        EXPECT_EQ(code, 0x4321) << "apartment " << a << " is not filled";
        continue;
      }
      const std::string text = CodeText(code);
      EXPECT_EQ((doc.form.*c.grid).Cell(1, a + 1), text);
      EXPECT_TRUE(ParseCodeText(text)) << text;
      // Codes never fall below 1001: 1..999 move up by 6000, and 0 and 1000 end in 0 and are drawn
      // again.
      EXPECT_GE(text, "1001");
      EXPECT_NE(text[3], '0') << text;
      distinct.insert(code);
    }
    // With seed 99, more than half the codes are distinct, a loose check that the draws vary.
    EXPECT_GT(distinct.size(), static_cast<std::size_t>(c.apartments / 2)) << "the codes are random";
  }
}

TEST(FillCodes, TypesWithoutCodesChangeNothing) {
  for (IntercomType type : {IntercomType::Tev50, IntercomType::Fim84}) {
    Document doc = Shown(type);
    // The first cell and the database are captured so that both can be compared after the call
    // reports false.
    const KeyDatabase before = doc.db;
    const std::string cell = (type == IntercomType::Tev50 ? doc.form.SGrid2 : doc.form.SGrid5).Cell(1, 1);
    EXPECT_FALSE(FillIndividualCodes(doc.db, doc.form, type, MakeRandomDraw(1)));
    EXPECT_EQ(doc.db, before);
    EXPECT_EQ((type == IntercomType::Tev50 ? doc.form.SGrid2 : doc.form.SGrid5).Cell(1, 1), cell);
  }
}

TEST(FillCodes, TypeFiveFillsTheDs1996TableAlsoForDs1995Data) {
  Document doc;
  doc.selection = {IntercomType::S20, true};
  // With s20OnDs1995 set, the DS1996 grid is not filled, yet the last apartment, 199, still gets a
  // code in the table.
  NewDocument(doc);  // the DS1996 table has not been filled
  ASSERT_TRUE(FillIndividualCodes(doc.db, doc.form, IntercomType::S20, MakeRandomDraw(3)));
  EXPECT_NE(doc.db.CodeTable[199], kEmptyCode);
}

// MakeRandomDraw gives the same sequence for the same seed, so two fresh documents end with
// identical tables.
TEST(FillCodes, TheSameSeedGivesTheSameCodes) {
  Document a = Shown(IntercomType::Fim72M);
  Document b = Shown(IntercomType::Fim72M);
  FillIndividualCodes(a.db, a.form, IntercomType::Fim72M, MakeRandomDraw(5));
  FillIndividualCodes(b.db, b.form, IntercomType::Fim72M, MakeRandomDraw(5));
  EXPECT_EQ(a.db.CodeTable, b.db.CodeTable);
}

}  // namespace
}  // namespace kesta
