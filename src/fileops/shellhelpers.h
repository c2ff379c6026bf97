#pragma once

// The utility helpers used all over the program, in one include.
#include "fileops/datetimevalue.h"
#include "fileops/filetests.h"
#include "fileops/pathhelpers.h"
#include "fileops/shellservices.h"
#include "fileops/systeminfo.h"
#include "fileops/texthelpers.h"
#include "fileops/windowhelpers.h"
