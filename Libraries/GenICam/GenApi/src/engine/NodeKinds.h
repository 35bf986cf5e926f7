#pragma once

// Every node kind, for the code that creates nodes from a description. A node kind's rules are
// in engine/nodes/<Kind>.h and .cpp; what kinds share has files of its own there (NumberNode for
// Integer and Float, SwissKnifeBase, ConverterBase and FormulaContext for the formulas,
// RegisterBase, StringSource), and the IInteger and IFloat faces are in engine/faces.
#include "engine/nodes/Boolean.h"
#include "engine/nodes/Category.h"
#include "engine/nodes/Command.h"
#include "engine/nodes/Converter.h"
#include "engine/nodes/EnumEntry.h"
#include "engine/nodes/Enumeration.h"
#include "engine/nodes/Float.h"
#include "engine/nodes/FloatReg.h"
#include "engine/nodes/IntConverter.h"
#include "engine/nodes/IntReg.h"
#include "engine/nodes/IntSwissKnife.h"
#include "engine/nodes/Integer.h"
#include "engine/nodes/PlainNode.h"
#include "engine/nodes/Port.h"
#include "engine/nodes/Register.h"
#include "engine/nodes/String.h"
#include "engine/nodes/StringReg.h"
#include "engine/nodes/SwissKnife.h"
