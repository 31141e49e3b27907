// The private messages that objects of different modules send each other, with the
// one signature each must be registered with (object_method checks it).
//
//   any value object   "getvalueof"   t_zev_err (T*, long* ac, t_atom** av)   host allocates when *av is none
//                      "setvalueof"   t_zev_err (T*, long ac, t_atom* av)
//   parameters         "getvalueof_ext" t_zev_err (T*, long* ac, t_atom** av, t_object* requester)  as getvalueof; zev/param.h
//   observers          "notify"       t_zev_err (T*, t_symbol* sender_name, t_symbol* msg, t_object* sender, void* data)
//   patchers           "getassoc"     void (T*, t_object** assoc)             none unless a voice patcher
//   voice containers   "parentpatcher" void (T*, t_object** patcher)          the patcher of its box
//                      "getindex"     t_zev_long (T*, t_object* voicepatcher) 1 to N, 0 when not a voice
//   sub-patcher owners "subpatcher"   t_object* (T*, long index, void* arg)    patcher index (0-based) or none
//   clients            "isvexil"      t_zev_long (T*)                          1
//                      "bubble_now"   void (T*, t_symbol* offer)                offer: none for the default
//                      "getp"         t_object* (T*)                            the patcher it sits in
//                      "getn"         t_symbol* (T*)                            its name
//   autovexil          "getattachtab" void (T*, t_hashtab** tab, t_object** unused)  name -> box; the autovexil keeps it
//                      "resolvename"  t_object* (T*, t_symbol* name)            the box of a named box, or none
//   storage objects    "vexil_new", "autovexil_new"
//                                     t_zev_long (T*, t_object** patchers, t_symbol** names, long n, long found)
//                      "isgreedy"     t_zev_long (T*)                          1 when greedy
//                      (a storage class registers itself with protocol_storage_class_add,
//                      and protocol_storage_box tells its boxes from others)
//   vexil_obex record  made with object_new(ZEV_CLASS_NOBOX, "vexil_obex", t_object* client, std::intptr_t word,
//                                     t_object* box_or_none, std::intptr_t word); the client keeps it in its
//                                     extension under "vexil_obex" and frees it with itself
//                      "pendingname"  void (T*, t_symbol* name)  name the client once its box is known
//   any object         "freebang"     void (T*)                                 its patcher is about to free it
//                      "assist"       void (T*, void* box, long io, long index, char* text)
//                                     io assist_inlet or assist_outlet; text holds assist_text_size bytes
//                      "quickref"     void (T*, t_symbol* s, long ac, t_atom* av)  bound to object_quickref
//                      "dumpout"      void (T*, t_symbol* s, long ac, t_atom* av)  bound to object_obex_dumpout
//
// In the bubbling arrays, a none entry in patchers stands for the top ("<<top>>").
#pragma once

#include <string_view>

#include "zev/object.h"

// The size of the bubbling arrays.
inline constexpr long bubble_levels = 256;

inline constexpr long assist_inlet = 1;
inline constexpr long assist_outlet = 2;
inline constexpr long assist_text_size = 512;

// The name of a patcher at its level, from which path names are built: the scripting
// name of its box (given one, the patcher's own name or "patcher", when it has none),
// or for a voice patcher its container's name with ".N", or "<<top>>".
t_symbol* patcher_name(t_object* patcher);
// A title without the extension of a known document type (".zvt", ".pat", ...).
std::string_view title_cut_extension(std::string_view title);
// Makes the boxes of the box class classname storage objects, which protocol_bubble
// offers clients to; a class given again changes nothing. Classes stay registered for
// the life of the process, as the classes themselves do.
void protocol_storage_class_add(t_symbol* classname);
// Whether the box is of a class added by protocol_storage_class_add (false for none).
bool protocol_storage_box(t_object* box);
// Offers a client (patcher and name: its "getp" and "getn") to every storage object
// above it with the message offer, level by level, until one answers 0 while no other
// of that level had taken it. The storage objects of a level are met class by class,
// in the order the classes were added, and in box order within a class.
void protocol_bubble(t_object* client, t_object* patcher, t_symbol* name, t_symbol* offer);
