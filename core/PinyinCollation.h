#pragma once

struct sqlite3;

namespace orvalo {

// The collation PINYIN on a connection: Chinese names in pinyin order (工行 < 建行 < 招行), as a
// Chinese reader expects, digits before them; Latin letters after them on Linux (ICU's Chinese
// order), before them on Windows (its zh-CN order), as each system's own lists sort. Named only in
// ORDER BY clauses, never in the schema, so the book stays readable by tools that do not know it.
void registerPinyinCollation(sqlite3 *db);

} // namespace orvalo
