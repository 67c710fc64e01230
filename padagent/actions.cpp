/*
 * The driver's PADMSG_ACTION events: what each action code does.
 */
#include "padagent.h"

LRESULT DispatchAction(AgentController *controller, WPARAM action, LPARAM origin)
{
    (void)action;
    (void)origin;
    if (controller->Link() != NULL)
        controller->Link()->Acknowledge();
    return 0;
}
