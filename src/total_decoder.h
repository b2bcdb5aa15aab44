#pragma once

// Set by Connect_Total_Decoder; every family's connect refuses to work while it is 0.
extern int DC;
