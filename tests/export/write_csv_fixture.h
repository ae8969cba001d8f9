// The fixture of the file-write tests: a list of two companies and a
// scratch folder. In a named namespace, as the tests of more than one file
// share it.
#pragma once

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "harvest/result_list.h"
#include "text/gbk_text.h"

namespace lanyi::testing_support {

class WriteCsvFile : public ::testing::Test {
protected:
    WriteCsvFile() {
        list.append_company(GbkText("a1"), gbk("甲公司"));
        list.append_company(GbkText("b2"), gbk("乙公司"));
    }
    TempDir dir;
    ResultList list;
};

}  // namespace lanyi::testing_support
