/*
 * The agent's string table.
 */
#include "padagent.h"

BEGIN_STRINGTABLE
STRINGTABLE_ENTRY(IDS_NETSCAPE_MAIL_QUESTION,
                  "Rover Heron has determined that you are using the Netscape Browser for your default 'WWW' "
                  "Hot Button assignment.\n\n Would you also like to use Netscape E-MAIL as your default 'E-MAIL' "
                  "Hot Button assignment?\n\nNOTE: Selecting 'Use Defaults' in the Rover Heron's 'Taps and "
                  "Buttons' page of the Mouse control panel will reset this selection.\n\n")
END_STRINGTABLE
