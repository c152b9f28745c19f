#pragma once
// How a portable statement (Db.h) becomes PostgreSQL's: "?" placeholders numbered $1, $2, ...
// (a "?" inside a quoted literal or name is left alone), and the few statements PostgreSQL can
// run better than the portable form.

#include <string>
#include <string_view>

namespace server::store::pg {

// The statement as PostgreSQL runs it; `count` receives the number of placeholders.
std::string statement(std::string_view portable, int& count);

}  // namespace server::store::pg
