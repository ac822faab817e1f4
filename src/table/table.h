// The blackjack table as the rest of the game sees it.
#pragma once

#include "table/cards.h"
#include "table/chat.h"
#include "table/table_record.h"

// The caller's visit to the table; returns when the caller leaves it.
void PlayTable();
