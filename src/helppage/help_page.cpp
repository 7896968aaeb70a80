#include "helppage/help_page.h"

namespace helppage {

void HelpPage::PrintHelpPage() {}

}  // namespace helppage
