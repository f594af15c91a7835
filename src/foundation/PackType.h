#pragma once
// How a stored blob or catalogue file is packed; stored as 0, 1, 2.
enum TPackType { ptNone = 0, ptZip = 1, ptZLib = 2 };
