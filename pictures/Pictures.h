#pragma once
// The user's own caller pictures, all of the layer's slot calls in one include: the slot table
// (SlotTable.h), the firmware version they go by (PictureFirmware.h), the pixels (Picture.h,
// Rgb565.h), the slots' own pictures (SlotPictures.h), slot lists (SlotLists.h) and the plan
// of an import (ImportPlan.h).

#include "pictures/ImportPlan.h"
#include "pictures/Picture.h"
#include "pictures/PictureFirmware.h"
#include "pictures/Rgb565.h"
#include "pictures/SlotLists.h"
#include "pictures/SlotPictures.h"
#include "pictures/SlotTable.h"
