/*
 * Turns text.png into black RGBA pixels whose alpha is 255 minus the gray value, so dark ink is
 * opaque and white is transparent.
 */
#include <leptonica/allheaders.h>
int main(void){
  PIX* g=pixRead("text.png"); int w=pixGetWidth(g),h=pixGetHeight(g);
  PIX* rgba=pixCreate(w,h,32); pixSetSpp(rgba,4);
  for(int y=0;y<h;y++)for(int x=0;x<w;x++){ l_uint32 v; pixGetPixel(g,x,y,&v); l_uint32 p; composeRGBAPixel(0,0,0,255-v,&p); pixSetPixel(rgba,x,y,p);} 
  pixWrite("transparent-text.png",rgba,IFF_PNG); return 0;}
